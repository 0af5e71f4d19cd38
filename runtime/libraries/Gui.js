// A stand-in of the GUI library for programs run outside a page: every call prints itself as
// one line, and WaitWindowEvent plays a fixed sequence so that generated event loops end.
var tarn_Gui = {
  any: -1,
  nextId: 100000,
  windows: {},      // id: {width, height}
  gadgets: [],      // ids in creation order
  menus: [],        // menu item and toolbar button ids, each once
  events: null,
  last: { window: 0, gadget: 0, menu: 0, type: 0 }
};
function tarn_GuiPrint(name, args) {
  var parts = [];
  for (var i = 0; i < args.length; i++) {
    if (args[i] === undefined) continue;
    parts.push(typeof args[i] === 'string' ? JSON.stringify(args[i]) : String(args[i]));
  }
  tarn.debug.Print(name + '(' + parts.join(', ') + ')');
}
function tarn_GuiNewId(id) { return id === tarn_Gui.any ? tarn_Gui.nextId++ : id; }
function tarn_GuiGadget(name, args) {
  tarn_GuiPrint(name, args);
  var id = tarn_GuiNewId(args[0]);
  tarn_Gui.gadgets.push(id);
  return id;
}
function tarn_GuiMenuId(id) { if (tarn_Gui.menus.indexOf(id) < 0) tarn_Gui.menus.push(id); }
function tarn_GuiCall(name) {
  return function () { tarn_GuiPrint(name, arguments); return 0; };
}

function tarn_OpenWindow(id, x, y, w, h, title, flags, parent) {
  tarn_GuiPrint('OpenWindow', arguments);
  var window = tarn_GuiNewId(id);
  tarn_Gui.windows[window] = { width: w, height: h };
  tarn_Gui.last.window = window;
  return window;
}
var tarn_HideWindow = tarn_GuiCall('HideWindow');
var tarn_DisableWindow = tarn_GuiCall('DisableWindow');
var tarn_SetWindowColor = tarn_GuiCall('SetWindowColor');
function tarn_WindowID(w) { tarn_GuiPrint('WindowID', arguments); return 200000 + w; }
function tarn_WindowWidth(w) {
  tarn_GuiPrint('WindowWidth', arguments);
  return tarn_Gui.windows[w] ? tarn_Gui.windows[w].width : 0;
}
function tarn_WindowHeight(w) {
  tarn_GuiPrint('WindowHeight', arguments);
  return tarn_Gui.windows[w] ? tarn_Gui.windows[w].height : 0;
}
// Event numbers as the resident's #QV_Event_ constants give them.
var tarn_GuiEventMenu = 1, tarn_GuiEventGadget = 2, tarn_GuiEventSizeWindow = 3, tarn_GuiEventCloseWindow = 4;
function tarn_WaitWindowEvent() {
  tarn_GuiPrint('WaitWindowEvent', arguments);
  var g = tarn_Gui;
  if (!g.events) {
    g.events = [{ type: tarn_GuiEventSizeWindow }];
    g.gadgets.forEach(function (id) { g.events.push({ type: tarn_GuiEventGadget, gadget: id }); });
    g.menus.forEach(function (id) { g.events.push({ type: tarn_GuiEventMenu, menu: id }); });
    g.events.push({ type: tarn_GuiEventCloseWindow });
  }
  var e = g.events.length > 1 ? g.events.shift() : g.events[0];
  if (e.type === tarn_GuiEventSizeWindow) {
    var w = g.windows[g.last.window];
    if (w) {
      w.width += 100;
      w.height += 100;
    }
  }
  g.last.gadget = e.gadget || 0;
  g.last.menu = e.menu || 0;
  g.last.type = 0;
  return e.type;
}
function tarn_EventWindow() { tarn_GuiPrint('EventWindow', arguments); return tarn_Gui.last.window; }
function tarn_EventGadget() { tarn_GuiPrint('EventGadget', arguments); return tarn_Gui.last.gadget; }
function tarn_EventMenu() { tarn_GuiPrint('EventMenu', arguments); return tarn_Gui.last.menu; }
function tarn_EventType() { tarn_GuiPrint('EventType', arguments); return tarn_Gui.last.type; }
function tarn_AddKeyboardShortcut(w, shortcut, event) { tarn_GuiPrint('AddKeyboardShortcut', arguments); }

var tarn_CreateToolbar = tarn_GuiCall('CreateToolbar');
function tarn_ToolBarImageButton(id, image, mode) { tarn_GuiPrint('ToolBarImageButton', arguments); tarn_GuiMenuId(id); }
var tarn_ToolBarSeparator = tarn_GuiCall('ToolBarSeparator');
var tarn_ToolBarToolTip = tarn_GuiCall('ToolBarToolTip');
function tarn_ToolBarHeight(t) { tarn_GuiPrint('ToolBarHeight', arguments); return 24; }
var tarn_CreateStatusBar = tarn_GuiCall('CreateStatusBar');
var tarn_AddStatusBarField = tarn_GuiCall('AddStatusBarField');
var tarn_StatusBarText = tarn_GuiCall('StatusBarText');
var tarn_StatusBarImage = tarn_GuiCall('StatusBarImage');
var tarn_StatusBarProgress = tarn_GuiCall('StatusBarProgress');
function tarn_StatusBarHeight(s) { tarn_GuiPrint('StatusBarHeight', arguments); return 23; }
var tarn_CreateMenu = tarn_GuiCall('CreateMenu');
var tarn_CreateImageMenu = tarn_GuiCall('CreateImageMenu');
var tarn_MenuTitle = tarn_GuiCall('MenuTitle');
function tarn_MenuItem(id, text, image) { tarn_GuiPrint('MenuItem', arguments); tarn_GuiMenuId(id); }
var tarn_MenuBar = tarn_GuiCall('MenuBar');
var tarn_OpenSubMenu = tarn_GuiCall('OpenSubMenu');
var tarn_CloseSubMenu = tarn_GuiCall('CloseSubMenu');
function tarn_MenuHeight() { tarn_GuiPrint('MenuHeight', arguments); return 22; }

function tarn_LoadImage(id, file) { tarn_GuiPrint('LoadImage', arguments); return tarn_GuiNewId(id); }
function tarn_CatchImage(id, address) { tarn_GuiPrint('CatchImage', arguments); return tarn_GuiNewId(id); }
function tarn_ImageID(i) { tarn_GuiPrint('ImageID', arguments); return 300000 + i; }
var tarn_UseJPEGImageDecoder = tarn_GuiCall('UseJPEGImageDecoder');
var tarn_UsePNGImageDecoder = tarn_GuiCall('UsePNGImageDecoder');
var tarn_UseJTAImageDecoder = tarn_GuiCall('UseJTAImageDecoder');
var tarn_UseTIFFImageDecoder = tarn_GuiCall('UseTIFFImageDecoder');
function tarn_LoadFont(id, name, size, flags) { tarn_GuiPrint('LoadFont', arguments); return tarn_GuiNewId(id); }
function tarn_FontID(f) { tarn_GuiPrint('FontID', arguments); return 400000 + f; }
function tarn_RGB(r, g, b) { tarn_GuiPrint('RGB', arguments); return (r & 255) | ((g & 255) << 8) | ((b & 255) << 16); }

var tarn_HideGadget = tarn_GuiCall('HideGadget');
var tarn_DisableGadget = tarn_GuiCall('DisableGadget');
var tarn_GadgetToolTip = tarn_GuiCall('GadgetToolTip');
var tarn_AddGadgetColumn = tarn_GuiCall('AddGadgetColumn');
var tarn_AddGadgetItem = tarn_GuiCall('AddGadgetItem');
var tarn_SetGadgetState = tarn_GuiCall('SetGadgetState');
var tarn_SetGadgetColor = tarn_GuiCall('SetGadgetColor');
var tarn_SetGadgetFont = tarn_GuiCall('SetGadgetFont');
var tarn_CloseGadgetList = tarn_GuiCall('CloseGadgetList');
var tarn_ResizeGadget = tarn_GuiCall('ResizeGadget');
function tarn_GadgetWidth(g) { tarn_GuiPrint('GadgetWidth', arguments); return 100; }
function tarn_GadgetHeight(g) { tarn_GuiPrint('GadgetHeight', arguments); return 100; }
function tarn_GetGadgetAttribute(g, a) { tarn_GuiPrint('GetGadgetAttribute', arguments); return 100; }

function tarn_ButtonGadget() { return tarn_GuiGadget('ButtonGadget', arguments); }
function tarn_ButtonImageGadget() { return tarn_GuiGadget('ButtonImageGadget', arguments); }
function tarn_StringGadget() { return tarn_GuiGadget('StringGadget', arguments); }
function tarn_CheckBoxGadget() { return tarn_GuiGadget('CheckBoxGadget', arguments); }
function tarn_TextGadget() { return tarn_GuiGadget('TextGadget', arguments); }
function tarn_OpenGLGadget() { return tarn_GuiGadget('OpenGLGadget', arguments); }
function tarn_OptionGadget() { return tarn_GuiGadget('OptionGadget', arguments); }
function tarn_TreeGadget() { return tarn_GuiGadget('TreeGadget', arguments); }
function tarn_ListViewGadget() { return tarn_GuiGadget('ListViewGadget', arguments); }
function tarn_ListIconGadget() { return tarn_GuiGadget('ListIconGadget', arguments); }
function tarn_ComboBoxGadget() { return tarn_GuiGadget('ComboBoxGadget', arguments); }
function tarn_SpinGadget() { return tarn_GuiGadget('SpinGadget', arguments); }
function tarn_TrackBarGadget() { return tarn_GuiGadget('TrackBarGadget', arguments); }
function tarn_ProgressBarGadget() { return tarn_GuiGadget('ProgressBarGadget', arguments); }
function tarn_ImageGadget() { return tarn_GuiGadget('ImageGadget', arguments); }
function tarn_IPAddressGadget() { return tarn_GuiGadget('IPAddressGadget', arguments); }
function tarn_ScrollBarGadget() { return tarn_GuiGadget('ScrollBarGadget', arguments); }
function tarn_HyperLinkGadget() { return tarn_GuiGadget('HyperLinkGadget', arguments); }
function tarn_EditorGadget() { return tarn_GuiGadget('EditorGadget', arguments); }
function tarn_ExplorerTreeGadget() { return tarn_GuiGadget('ExplorerTreeGadget', arguments); }
function tarn_ExplorerListGadget() { return tarn_GuiGadget('ExplorerListGadget', arguments); }
function tarn_ExplorerComboGadget() { return tarn_GuiGadget('ExplorerComboGadget', arguments); }
function tarn_DateGadget() { return tarn_GuiGadget('DateGadget', arguments); }
function tarn_CalendarGadget() { return tarn_GuiGadget('CalendarGadget', arguments); }
function tarn_ScintillaGadget() { return tarn_GuiGadget('ScintillaGadget', arguments); }
function tarn_FrameGadget() { return tarn_GuiGadget('FrameGadget', arguments); }
function tarn_ScrollAreaGadget() { return tarn_GuiGadget('ScrollAreaGadget', arguments); }
function tarn_WebGadget() { return tarn_GuiGadget('WebGadget', arguments); }
function tarn_WebViewGadget() { return tarn_GuiGadget('WebViewGadget', arguments); }
function tarn_ContainerGadget() { return tarn_GuiGadget('ContainerGadget', arguments); }
function tarn_PanelGadget() { return tarn_GuiGadget('PanelGadget', arguments); }
function tarn_CanvasGadget() { return tarn_GuiGadget('CanvasGadget', arguments); }
function tarn_SplitterGadget() { return tarn_GuiGadget('SplitterGadget', arguments); }
