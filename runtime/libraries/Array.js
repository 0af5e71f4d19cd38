// An array is a JavaScript array that is also its own `array` member, so that one index
// reads a[i] and several read a.array[i][j]; a multi-dimensional one nests arrays.
function tarn_SysArray() {
  var a = [];
  a.array = a;
  a.dims = [];
  a.type = 21;
  a.structure = null;
  return a;
}
function tarn_ArrayDefault(type, structure) {
  if (structure) return new structure();
  return type === 8 || type === 10 ? '' : 0;
}
// Fills one level in place: setting the length and filling is several times faster than
// pushing elements one by one into a large array.
function tarn_ArrayFill(node, dims, level, type, structure) {
  var n = Math.floor(dims[level]) + 1, i;
  if (!(n > 0)) n = 0;
  node.length = n;
  if (level + 1 < dims.length) {
    for (i = 0; i < n; i++) { var sub = []; tarn_ArrayFill(sub, dims, level + 1, type, structure); node[i] = sub; }
  } else if (structure) {
    for (i = 0; i < n; i++) node[i] = new structure();
  } else {
    node.fill(tarn_ArrayDefault(type, null));
  }
}
function tarn_ArrayLevel(dims, level, type, structure) {
  var out = [];
  tarn_ArrayFill(out, dims, level, type, structure);
  return out;
}
function tarn_Dim(a, type, dims, structure) {
  a.length = 0;
  tarn_ArrayFill(a, dims, 0, type, structure);
  a.dims = dims.slice();
  a.type = type;
  a.structure = structure;
}
// The last dimension changes; elements inside the new size keep their values.
function tarn_ReDim(a, last) {
  var dims = a.dims.slice();
  if (!dims.length) dims = [last];
  dims[dims.length - 1] = last;
  function resize(level, node) {
    if (level + 1 < dims.length) {
      for (var i = 0; i < node.length; i++) resize(level + 1, node[i]);
      return;
    }
    var n = last + 1 > 0 ? last + 1 : 0, old = node.length;
    node.length = n;
    for (var k = old; k < n; k++) node[k] = tarn_ArrayDefault(a.type, a.structure);
  }
  resize(0, a);
  a.dims = dims;
}
function tarn_ArraySize(a, dimension) {
  if (!a || !a.dims || !a.dims.length) return -1;
  var d = dimension === undefined ? 1 : dimension;
  return d >= 1 && d <= a.dims.length ? a.dims[d - 1] : -1;
}
function tarn_CopyElement(value) {
  if (value && typeof value === 'object') {
    if (Array.isArray(value)) return value.map(tarn_CopyElement);
    var copy = new value.constructor();
    if (typeof value.copy === 'function') { value.copy(copy); return copy; }
    for (var k in value) copy[k] = value[k];
    return copy;
  }
  return value;
}
function tarn_CopyArray(source, destination) {
  destination.length = 0;
  for (var i = 0; i < source.length; i++) destination.push(tarn_CopyElement(source[i]));
  destination.dims = (source.dims || []).slice();
  destination.type = source.type;
  destination.structure = source.structure;
  return 1;
}
function tarn_FreeArray(a) {
  a.length = 0;
  a.dims = [];
}
