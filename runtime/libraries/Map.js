// A map keeps its elements in a JavaScript Map (insertion order); `current` is the current
// element object and `key` its key.
function tarn_NewMap(structure, native) {
  return { structure: structure, native: native, items: new Map(), keys: null, position: -1, current: null, key: '' };
}
function tarn_MapSetCurrent(map, key, element) {
  map.key = element ? key : '';
  map.current = element || null;
  return element ? element : 0;
}
function tarn_AddMapElement(map, key) {
  var element = new map.structure();
  map.items.set(String(key), element);
  map.keys = null;
  return tarn_MapSetCurrent(map, String(key), element);
}
// Reading Map(key) creates the element when the key is new.
function tarn_GetMapElement(map, key) {
  key = String(key);
  var element = map.items.get(key);
  if (!element) { element = new map.structure(); map.items.set(key, element); map.keys = null; }
  tarn_MapSetCurrent(map, key, element);
  return element;
}
function tarn_ClearMap(map) { map.items.clear(); map.keys = null; map.position = -1; tarn_MapSetCurrent(map, '', null); }
function tarn_CopyMap(source, destination) {
  // The source's items are taken before they are replaced, so a map copied into itself stays.
  var items = source.items, copy = new Map();
  items.forEach(function (value, key) { copy.set(key, tarn_CopyElement(value)); });
  destination.items = copy;
  destination.keys = null;
  destination.position = -1;
  tarn_MapSetCurrent(destination, '', null);
  return 1;
}
function tarn_DeleteMapElement(map, key) {
  var k = key === undefined ? map.key : String(key);
  if (!map.items.has(k)) return 0;
  map.items.delete(k);
  map.keys = null;
  if (k === map.key) tarn_MapSetCurrent(map, '', null);
  return 1;
}
function tarn_FindMapElement(map, key) {
  key = String(key);
  return tarn_MapSetCurrent(map, key, map.items.get(key));
}
function tarn_MapKey(map) { return map.key; }
function tarn_MapSize(map) { return map.items.size; }
function tarn_NextMapElement(map) {
  if (!map.keys) map.keys = Array.from(map.items.keys());
  map.position++;
  if (map.position >= map.keys.length) { map.position = map.keys.length; return tarn_MapSetCurrent(map, '', null); }
  var key = map.keys[map.position];
  return tarn_MapSetCurrent(map, key, map.items.get(key));
}
function tarn_ResetMap(map) { map.keys = null; map.position = -1; tarn_MapSetCurrent(map, '', null); }
