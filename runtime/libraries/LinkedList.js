// A list keeps its elements in order and an index of the current one (-1: none); `current`
// is the current element object, whose native value sits in the element field.
function tarn_NewList(structure, field, native) {
  return { structure: structure, field: field, native: native, elements: [], index: -1, current: null };
}
function tarn_ListSetIndex(list, index) {
  list.index = index;
  list.current = index >= 0 && index < list.elements.length ? list.elements[index] : null;
  return list.current ? list.current : 0;
}
function tarn_AddElement(list) {
  var element = new list.structure(), elements = list.elements, at = list.index + 1;
  // Most programs add at the end, where a push is cheaper than a splice.
  if (at >= elements.length) { at = elements.length; elements.push(element); }
  else elements.splice(at, 0, element);
  list.index = at;
  list.current = element;
  return element;
}
function tarn_ClearList(list) { list.elements.length = 0; tarn_ListSetIndex(list, -1); }
function tarn_CopyList(source, destination) {
  destination.elements = source.elements.map(tarn_CopyElement);
  tarn_ListSetIndex(destination, -1);
  return 1;
}
function tarn_DeleteElement(list) {
  if (list.index < 0 || list.index >= list.elements.length) return 0;
  list.elements.splice(list.index, 1);
  return tarn_ListSetIndex(list, list.index - 1);
}
// The steps keep `index` within -1 .. the size, so one test finds the end.
function tarn_FirstElement(list) {
  if (list.elements.length) { list.index = 0; return (list.current = list.elements[0]); }
  list.index = -1; list.current = null; return 0;
}
function tarn_LastElement(list) { return tarn_ListSetIndex(list, list.elements.length - 1); }
function tarn_ListIndex(list) { return list.current ? list.index : -1; }
function tarn_ListSize(list) { return list.elements.length; }
function tarn_NextElement(list) {
  var elements = list.elements, i = list.index + 1;
  if (i < elements.length) { list.index = i; return (list.current = elements[i]); }
  list.index = elements.length; list.current = null; return 0;
}
function tarn_PreviousElement(list) {
  var i = list.index - 1;
  if (i >= 0) { list.index = i; return (list.current = list.elements[i]); }
  list.index = -1; list.current = null; return 0;
}
function tarn_ResetList(list) { list.index = -1; list.current = null; }
function tarn_SelectElement(list, index) {
  if (index < 0 || index >= list.elements.length) return 0;
  return tarn_ListSetIndex(list, index);
}
