// The event queue: Qt signals only append here; WaitWindowEvent runs Qt's loop until the
// queue has an entry.
#include "internal.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QEventLoop>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>
#include <deque>
#include <string>
#include <vector>

namespace qv {
namespace detail {
namespace {

// A callback with its filter. The event number must match exactly, while window, gadget and type
// may each be Any, which matches whatever the event carries; surface() does the matching, and id
// is what UnbindEvent looks for.
struct Binding {
  int id, event, window, gadget, type;
  EventCallback callback;
};

// The key under which a coalesced event waits. Type, data and text are left out, so two events
// that differ only in those count as one; the defaulted comparison gives std::set its order.
struct Coalesce {
  int event, window, object;
  auto operator<=>(const Coalesce&) const = default;
};

// The mutex guards events and pending, which threads other than the GUI thread reach through
// queueEvent and queueCoalesced. The remaining members are used without it, so they belong to the
// GUI thread.
struct Queue {
  std::mutex mutex;
  std::deque<QueuedEvent> events;
  std::set<Coalesce> pending;  // coalesced events still waiting
  std::vector<QEventLoop*> waiting;
  QueuedEvent current;
  std::vector<Binding> bindings;
  int nextBinding = 1;
  std::map<int, QSocketNotifier*> watched;  // owned by the application
  bool readable = false;  // a watched descriptor woke the current wait
  unsigned interrupts = 0;  // counts interruptWaits
};

Queue& queue() {
  static Queue q;
  return q;
}

// Quits the innermost wait so that it can look at the queue; runs on the GUI thread.
void wakeWaiter() {
  auto& q = queue();
  if (!q.waiting.empty()) q.waiting.back()->quit();
}

// From another thread the wake travels as a queued call and runs on the GUI thread, because
// waiting is not locked. Without an application nobody waits in a loop, and the entry simply stays
// in the queue.
void wake() {
  auto* app = QCoreApplication::instance();
  if (!app) return;
  if (QThread::currentThread() == app->thread())
    wakeWaiter();
  else
    QMetaObject::invokeMethod(app, [] { wakeWaiter(); }, Qt::QueuedConnection);
}

bool takeEvent(QueuedEvent& e) {
  auto& q = queue();
  std::lock_guard lock(q.mutex);
  if (q.events.empty()) return false;
  e = std::move(q.events.front());
  q.events.pop_front();
  // Freeing the key as the event leaves lets the next queueCoalesced call with the same three
  // numbers append again.
  q.pending.erase({e.event, e.window, e.object});
  return true;
}

// Makes the event current, so that EventWindow, EventGadget and the others read it, runs the
// matching callbacks in the order they were bound, and returns the event number to the caller of
// the wait.
int surface(QueuedEvent e) {
  auto& q = queue();
  q.current = std::move(e);
  const QueuedEvent seen = q.current;
  // Copy: a callback may bind or unbind.
  std::vector<Binding> matching;
  for (const auto& b : q.bindings) {
    if (b.event != seen.event) continue;
    if (b.window != Any && b.window != seen.window) continue;
    if (b.gadget != Any && b.gadget != seen.object) continue;
    if (b.type != Any && b.type != seen.type) continue;
    matching.push_back(b);
  }
  for (auto& b : matching) {
    b.callback();
    q.current = seen;  // a callback that flushed must not change what the caller reads
  }
  return seen.event;
}

}  // namespace

void queueEvent(QueuedEvent e) {
  {
    auto& q = queue();
    std::lock_guard lock(q.mutex);
    q.events.push_back(std::move(e));
  }
  wake();
}

void queueCoalesced(QueuedEvent e) {
  {
    auto& q = queue();
    std::lock_guard lock(q.mutex);
    // While one such event waits, later ones are dropped and the waiting one keeps its data: three
    // calls for event 5, window 2, object 0 leave a single entry.
    if (!q.pending.insert({e.event, e.window, e.object}).second) return;
    q.events.push_back(std::move(e));
  }
  wake();
}

// Quitting alone would only make each WaitWindowEvent look at the queue and wait again; the
// changed count is what makes the waits already running return NoEvent.
void interruptWaits() {
  auto& q = queue();
  ++q.interrupts;
  for (QEventLoop* loop : q.waiting) loop->quit();
}

void dropWindowEvents(int window) {
  auto& q = queue();
  std::lock_guard lock(q.mutex);
  std::erase_if(q.events, [&](const QueuedEvent& e) {
    if (e.window != window) return false;
    q.pending.erase({e.event, e.window, e.object});
    return true;
  });
}

}  // namespace detail

using namespace detail;

// Keeps at most one notifier per descriptor. A negative descriptor, one already watched or a
// missing application is ignored, and so is ending a watch that was never begun.
void WakeOnReadable(int fd, bool watch) {
  auto& q = queue();
  if (!watch) {
    if (auto it = q.watched.find(fd); it != q.watched.end()) {
      delete it->second;
      q.watched.erase(it);
    }
    return;
  }
  if (fd < 0 || q.watched.count(fd) || !QCoreApplication::instance()) return;
  auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    queue().readable = true;
    wakeWaiter();
  });
  q.watched[fd] = notifier;
}

// A negative timeout waits without limit, 0 processes what Qt has ready and returns, and a
// positive one is a limit in milliseconds. NoEvent comes back on timeout, on an interrupt, when a
// watched descriptor is readable or without an application.
int WaitWindowEvent(int timeoutMs) {
  QueuedEvent e;
  queue().readable = false;
  if (takeEvent(e)) return surface(std::move(e));
  if (!QCoreApplication::instance()) return NoEvent;
  if (timeoutMs == 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (takeEvent(e)) return surface(std::move(e));
    return NoEvent;
  }
  QElapsedTimer clock;
  clock.start();
  const unsigned interrupts = queue().interrupts;
  for (;;) {
    int left = -1;
    if (timeoutMs > 0) {
      // The time is counted from the start of the call, since one wait may pass through several
      // loops: of 100 ms with 30 gone, the next loop gets 70.
      left = timeoutMs - int(clock.elapsed());
      if (left <= 0) break;
    }
    QEventLoop loop;
    QTimer limit;
    if (left > 0) {
      limit.setSingleShot(true);
      QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
      limit.start(left);
    }
    auto& q = queue();
    q.waiting.push_back(&loop);
    bool empty;
    {
      std::lock_guard lock(q.mutex);
      // Checked after the loop is registered. An event another thread adds after this point posts
      // its wake to the GUI thread, where exec() picks it up.
      empty = q.events.empty();
    }
    if (empty) loop.exec();
    q.waiting.pop_back();
    if (takeEvent(e)) return surface(std::move(e));
    if (q.readable || q.interrupts != interrupts) return NoEvent;
  }
  // Reached only when the time has run out: one last round lets Qt deliver what is already due.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (takeEvent(e)) return surface(std::move(e));
  return NoEvent;
}

int WindowEvent() { return WaitWindowEvent(0); }

int EventWindow() { return queue().current.window; }
int EventGadget() { return queue().current.object; }
int EventMenu() { return queue().current.object; }
int EventTimer() { return queue().current.object; }
int EventType() { return queue().current.type; }
std::intptr_t EventData() { return queue().current.data; }
QString EventDropText() { return queue().current.text; }

void PostEvent(int event, int window, int object, int type, std::intptr_t data) {
  QueuedEvent e;
  e.event = event;
  e.window = window;
  e.object = object;
  e.type = type;
  e.data = data;
  queueEvent(std::move(e));
}

int PendingEventCount() {
  auto& q = queue();
  std::lock_guard lock(q.mutex);
  return int(q.events.size());
}

int BindEvent(int event, int window, EventCallback callback) {
  auto& q = queue();
  int id = q.nextBinding++;
  // Numbers only count up, so the number of a removed binding never comes to mean another one.
  q.bindings.push_back({id, event, window, Any, Any, std::move(callback)});
  return id;
}

int BindGadgetEvent(int gadget, EventCallback callback, int type) {
  auto& q = queue();
  int id = q.nextBinding++;
  q.bindings.push_back({id, GadgetEvent, Any, gadget, type, std::move(callback)});
  return id;
}

void UnbindEvent(int binding) {
  auto& b = queue().bindings;
  std::erase_if(b, [&](const Binding& x) { return x.id == binding; });
}

// Ends at the first zero WindowEvent returns. The event that was current is put back, so a handler
// that flushes can go on reading its own event afterwards.
void FlushWindowEvents(const std::function<void(int event)>& dispatch) {
  const QueuedEvent saved = queue().current;
  while (int e = WindowEvent()) dispatch(e);
  queue().current = saved;
}

namespace {
int fakeArgc = 1;
char fakeName[] = "tarnwick";
char* fakeArgv[] = {fakeName, nullptr};
}  // namespace

void InitApplication(int argc, char** argv) {
  if (QCoreApplication::instance()) return;
  // The application reads its arguments for as long as it lives; the caller's may go first
  // (a test fixture's), so it gets copies that stay.
  static int keptArgc;
  static char** keptArgv;
  if (argc > 0 && argv) {
    static std::vector<std::string> texts(argv, argv + argc);
    static std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    keptArgc = argc;
    keptArgv = pointers.data();
  } else {
    keptArgc = fakeArgc;
    keptArgv = fakeArgv;
  }
  // One style everywhere, so dumps and grabs do not depend on the desktop.
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  new QApplication(keptArgc, keptArgv);
  // Runs what was stored while no application existed, then empties the list; a second
  // InitApplication returns at the top and never gets here.
  for (const auto& call : detail::afterApplicationMade()) call();
  detail::afterApplicationMade().clear();
}

std::vector<std::function<void()>>& detail::afterApplicationMade() {
  static std::vector<std::function<void()>> calls;
  return calls;
}

void ResetAll() {
  resetGadgets();
  resetMenus();
  resetImages();
  auto& q = queue();
  q.bindings.clear();
  for (auto& [fd, notifier] : q.watched) delete notifier;
  q.watched.clear();
  // Closing windows and the processEvents call below can still queue events, so the queue is
  // emptied only after both.
  for (const auto& line : WindowNumbers()) CloseWindow(line.section(' ', 0, 0).toInt());
  QCoreApplication::processEvents();
  std::lock_guard lock(q.mutex);
  q.events.clear();
  q.pending.clear();
  q.current = {};
}

}  // namespace qv
