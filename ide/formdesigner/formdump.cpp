/*
 * Turns a form record into text with one key and value to a line, so two forms can be compared as
 * strings. The lines come in a fixed order: window fields, images, menu, toolbar, status bar,
 * gadgets and last the name counters. Small local helpers append each line to one string, and free
 * texts are escaped first so that a line break in them cannot split a line. Links between gadgets
 * pass through a lookup from id to name. The record is only read.
 */
#include "formdump.h"

namespace tw::form {

namespace {

// Id 0 means no link and gives an empty text. An id that finds no gadget gives a question mark and
// the number, such as ?12, so a broken link still shows in the dump.
QString nameOf(const FormRecord& f, int64_t id) {
  const FormGadget* g = f.gadgetById(int(id));
  return g ? g->name : (id ? QString("?%1").arg(id) : QString());
}

}  // namespace

QString DumpForm(const FormRecord& f) {
  QString out;
  auto put = [&](const QString& key, const QString& value) { out += key + " = " + value + '\n'; };
  auto num = [&](const QString& key, int64_t v) { put(key, QString::number(v)); };
  // The backslash must be doubled first. Done last, it would also double the backslashes that
  // stand for line breaks, and a real break could not be told from a typed backslash and n.
  auto esc = [](QString s) { return s.replace('\\', "\\\\").replace('\n', "\\n").replace('\r', "\\r"); };
  put("window.name", f.name);
  num("window.x", f.x);
  num("window.y", f.y);
  num("window.width", f.width);
  num("window.height", f.height);
  num("window.constant", f.constant);
  put("window.caption", esc(f.caption));
  num("window.captionvariable", f.captionvariable);
  num("window.flags", f.flags);
  put("window.extraflags", f.extraflags.join(" | "));
  num("window.qvany", f.qvany);
  num("window.color", f.color);
  num("window.generateevents", f.generateevents);
  num("window.disabled", f.disabled);
  num("window.hidden", f.hidden);
  put("window.parent", f.parent);
  put("window.eventfile", f.eventfile);
  put("window.eventproc", f.eventproc);
  for (size_t i = 0; i < f.images.size(); ++i) {
    const FormImg& m = f.images[i];
    // Images count from 1 here, unlike the lists below, because an img or icon value of 1 means
    // the first image and 0 means none.
    const QString k = QString("image%1.").arg(i + 1);
    put(k + "img", esc(m.img));
    num(k + "inline", m.isInline);
    num(k + "qvany", m.qvany);
  }
  for (size_t i = 0; i < f.menu.size(); ++i) {
    const FormMenu& m = f.menu[i];
    const QString k = QString("menu%1.").arg(i);
    num(k + "level", m.level);
    num(k + "separator", m.separator);
    put(k + "id", m.id);
    put(k + "item", esc(m.item));
    put(k + "shortcut", m.shortcut);
    num(k + "icon", m.icon);
    put(k + "event", m.event);
  }
  for (size_t i = 0; i < f.toolbar.size(); ++i) {
    const FormToolbar& t = f.toolbar[i];
    const QString k = QString("toolbar%1.").arg(i);
    put(k + "id", t.id);
    num(k + "img", t.img);
    put(k + "tooltip", esc(t.tooltip));
    num(k + "separator", t.separator);
    num(k + "toggle", t.toggle);
    put(k + "event", t.event);
  }
  for (size_t i = 0; i < f.statusbar.size(); ++i) {
    const FormStatusbar& s = f.statusbar[i];
    const QString k = QString("status%1.").arg(i);
    num(k + "width", s.width);
    put(k + "text", esc(s.text));
    num(k + "img", s.img);
    num(k + "flags", s.flags);
    num(k + "progressbar", s.progressbar);
  }
  for (size_t i = 0; i < f.gadgets.size(); ++i) {
    const FormGadget& g = f.gadgets[i];
    // Gadget keys use the name, not the index, so the keys stay the same when a gadget moves in
    // the list; only the order of the lines changes.
    const QString k = "gadget." + g.name + ".";
    num(k + "kind", g.kind);
    put(k + "rect", QString("%1 %2 %3 %4").arg(g.x1).arg(g.y1).arg(g.x2).arg(g.y2));
    put(k + "locks", QString("%1%2%3%4").arg(g.lockleft).arg(g.lockright).arg(g.locktop).arg(g.lockbottom));
    put(k + "caption", esc(g.caption));
    num(k + "captionvariable", g.captionvariable);
    put(k + "tooltip", esc(g.tooltip));
    num(k + "tooltipvariable", g.tooltipvariable);
    num(k + "constant", g.constant);
    num(k + "img", g.img);
    num(k + "flags", g.flags);
    put(k + "minmax", QString("%1 %2").arg(g.min).arg(g.max));
    put(k + "colors", QString("%1 %2").arg(g.frontcolor).arg(g.backcolor));
    // Without a font name the value stays empty, and size and style are left out.
    put(k + "font", g.fontname.isEmpty() ? QString() : QString("%1 %2 %3").arg(g.fontname).arg(g.fontsize).arg(g.fontflags));
    put(k + "parent", nameOf(f, g.parent));
    num(k + "parentitem", g.parentitem);
    put(k + "gadgets", nameOf(f, g.gadget1) + " " + nameOf(f, g.gadget2));
    put(k + "splitter", nameOf(f, g.splitter));
    num(k + "qvany", g.qvany);
    num(k + "disabled", g.disabled);
    num(k + "hidden", g.hidden);
    num(k + "state", g.state);
    put(k + "event", g.event);
    put(k + "custominit", esc(g.custominit));
    put(k + "customcreate", g.customcreate);
    // The text is filled in last, so a percent sign and digit inside it are not taken for a place
    // marker.
    for (size_t n = 0; n < g.items.size(); ++n)
      put(k + QString("item%1").arg(n), QString("%1 %2").arg(g.items[n].level).arg(esc(g.items[n].name)));
    for (size_t n = 0; n < g.columns.size(); ++n)
      put(k + QString("column%1").arg(n), QString("%1 %2").arg(g.columns[n].width).arg(esc(g.columns[n].name)));
  }
  QStringList counters;
  for (int c : f.counters) counters << QString::number(c);
  put("counters", counters.join(' '));
  return out;
}

}  // namespace tw::form
