// An array is a holder whose `array` member keeps the elements: one index reads a.array[i],
// several read a.array[i][j]. A one-dimensional array of numbers keeps them in a typed array
// there, so that the holder (what variables, parameters and fields refer to) stays the same
// through Dim, ReDim and copies; otherwise the holder is its own `array`, nesting arrays for
// several dimensions whose innermost level of numbers is a typed array.
function tarn_SysArray() {
  var a = [];
  a.array = a;
  a.dims = [];
  a.type = 21;
  a.structure = null;
  return a;
}
// The typed storage of a native element type: it reads back what a variable of the type
// holds after the same assignment (the compiler casts what it stores into the small types).
// Integers, quads and pointers are left out: an address held there is an object.
function tarn_ArrayStorage(type) {
  switch (type) {
    case 1: return Int8Array;
    case 24: return Uint8Array;
    case 3: return Int16Array;
    case 11: case 25: return Uint16Array;
    case 5: return Int32Array;
    case 9: case 12: return Float64Array;
  }
  return null;
}
function tarn_ArrayDefault(type, structure) {
  if (structure) return new structure();
  return type === 8 || type === 10 ? '' : 0;
}
function tarn_ArrayCount(dimension) {
  var n = Math.floor(dimension) + 1;
  return n > 0 ? n : 0;
}
// The innermost level of an array.
function tarn_ArrayLeaf(n, type, structure) {
  var storage = structure ? null : tarn_ArrayStorage(type);
  if (storage) return new storage(n);
  var leaf = [];
  tarn_ArrayFillLeaf(leaf, n, type, structure);
  return leaf;
}
// Setting the length and filling is several times faster than pushing one by one.
function tarn_ArrayFillLeaf(node, n, type, structure) {
  node.length = n;
  if (structure) for (var i = 0; i < n; i++) node[i] = new structure();
  else node.fill(tarn_ArrayDefault(type, null));
}
function tarn_ArrayFill(node, dims, level, type, structure) {
  var n = tarn_ArrayCount(dims[level]);
  if (level + 1 === dims.length) { tarn_ArrayFillLeaf(node, n, type, structure); return; }
  node.length = n;
  for (var i = 0; i < n; i++) {
    if (level + 2 === dims.length) { node[i] = tarn_ArrayLeaf(tarn_ArrayCount(dims[level + 1]), type, structure); continue; }
    var sub = [];
    tarn_ArrayFill(sub, dims, level + 1, type, structure);
    node[i] = sub;
  }
}
function tarn_Dim(a, type, dims, structure) {
  a.length = 0;
  if (dims.length === 1 && !structure && tarn_ArrayStorage(type)) {
    a.array = tarn_ArrayLeaf(tarn_ArrayCount(dims[0]), type, null);
  } else {
    a.array = a;
    tarn_ArrayFill(a, dims, 0, type, structure);
  }
  a.dims = dims.slice();
  a.type = type;
  a.structure = structure;
}
// A leaf of another length holding the elements inside it.
function tarn_ArrayResizeLeaf(leaf, n, type, structure) {
  if (ArrayBuffer.isView(leaf)) {
    var resized = new leaf.constructor(n);
    resized.set(n < leaf.length ? leaf.subarray(0, n) : leaf);
    return resized;
  }
  var old = leaf.length;
  leaf.length = n;
  for (var k = old; k < n; k++) leaf[k] = tarn_ArrayDefault(type, structure);
  return leaf;
}
// The last dimension changes; elements inside the new size keep their values.
function tarn_ReDim(a, last) {
  var dims = a.dims.slice();
  if (!dims.length) dims = [last];
  dims[dims.length - 1] = last;
  var n = tarn_ArrayCount(last);
  function resize(level, node) {
    for (var i = 0; i < node.length; i++) {
      if (level + 2 === dims.length) node[i] = tarn_ArrayResizeLeaf(node[i], n, a.type, a.structure);
      else resize(level + 1, node[i]);
    }
  }
  if (dims.length === 1) a.array = tarn_ArrayResizeLeaf(a.array, n, a.type, a.structure);
  else resize(0, a.array);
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
    if (ArrayBuffer.isView(value)) return value.slice();
    var copy = new value.constructor();
    if (typeof value.copy === 'function') { value.copy(copy); return copy; }
    for (var k in value) copy[k] = value[k];
    return copy;
  }
  return value;
}
function tarn_CopyArray(source, destination) {
  // A copy into itself leaves the array as it is.
  if (source === destination) return 1;
  var elements = source.array || source;
  destination.length = 0;
  if (elements === source) {
    destination.array = destination;
    for (var i = 0; i < source.length; i++) destination.push(tarn_CopyElement(source[i]));
  } else {
    destination.array = elements.slice();
  }
  destination.dims = (source.dims || []).slice();
  destination.type = source.type;
  destination.structure = source.structure;
  return 1;
}
function tarn_FreeArray(a) {
  a.length = 0;
  a.array = a;
  a.dims = [];
}
