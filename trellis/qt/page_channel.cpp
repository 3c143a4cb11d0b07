/*
 * Builds the script a page uses to reach the program over Qt's web channel, and the PageChannel
 * object that takes the page's calls. install_page_channel inserts the interface scripts so they
 * run at document creation in the main world of the top frame only, then registers a PageChannel
 * as "trellis" on a QWebChannel owned by the page. The script first announces its document with
 * begin(), which records the document number, the engine's address when its origin agrees, and
 * whether that address is local. After that, post() takes calls only from that document, and
 * will_open() queues addresses that take_announced_open() later uses up. An answer given while
 * post() runs is returned at once; a later one goes out as the answered signal on the loop thread.
 */
#include "trellis/qt/page_channel.hpp"

#include <QPointer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <string>
#include <string_view>
#include <utility>

#include "trellis/app/callback_edge.hpp"
#include "trellis/patterns/page_address.hpp"
#include "trellis/page/page_channel.hpp"

namespace trellis::detail {

namespace {

// The script's messages name "trellis" literally, so this name and the texts in the script have to
// stay the same.
constexpr const char* channel_object = "trellis";

// The page's end of the channel, on the web channel's transport: a call is
// an invocation of post() whose response is the answer, or is empty when the
// answer follows as the answered signal. Written against the transport
// directly rather than with qwebchannel.js: one message a call, each written
// by hand. Methods and the signal go by their indices (@POST@, @BEGIN@,
// @SIGNAL@): a method's name would be looked up among the object's methods,
// and its overloads weighed, on every call.
constexpr const char* transport_source = R"js(
// Everything this end calls is taken now, before any script of the page runs,
// and called so that nothing a page can replace is looked up later: every
// text it sends carries the key.
const uncurry = Function.prototype.bind.bind(Function.prototype.call);
const bindTo = uncurry(Function.prototype.bind);
const parse = JSON.parse;
// Only ever given texts, for which no toJSON of the page is consulted.
const quote = JSON.stringify;
const defineProperty = Object.defineProperty;
const PromiseType = Promise;
const ErrorType = Error;
const MapType = Map;
const mapGet = uncurry(Map.prototype.get);
const mapSet = uncurry(Map.prototype.set);
const mapDelete = uncurry(Map.prototype.delete);
const slice = uncurry(String.prototype.slice);
const addListener = bindTo(window.addEventListener, window);
const holder = window.qt;
const transport = holder !== null && typeof holder === "object" ? holder.webChannelTransport : undefined;
// A page without the transport gets no interface; the program loads a page of
// its own again when it does not hear from it.
if (transport === null || typeof transport !== "object" || typeof transport.send !== "function") return undefined;
const send = bindTo(transport.send, transport);

// This document's own number, which no other document can know.
const digits = "0123456789abcdef";
const random = new Uint8Array(16);
crypto.getRandomValues(random);
let documentId = "";
for (let i = 0; i < 16; i++) documentId += digits[random[i] >> 4] + digits[random[i] & 15];

const pending = new MapType();
let next = 1;
// An answer is "+" and the value's JSON text, or "-" and the error's; calls
// are named by this document's number and their own.
function settle(call, text) {
  const waiting = mapGet(pending, call);
  if (waiting === undefined || typeof text !== "string") return;
  mapDelete(pending, call);
  const body = slice(text, 1);
  if (text[0] === "+") {
    waiting.resolve(body === "" ? undefined : parse(body));
  } else {
    waiting.reject(new ErrorType(body));
  }
}
function receive(message) {
  const data = parse(message.data);
  if (data.type === 10 && typeof data.data === "string" && data.data !== "") {
    settle(data.id, data.data);
  } else if (data.type === 1 && data.object === "trellis" && data.signal === @SIGNAL@) {
    settle(data.args[0], data.args[1]);
  }
}
// The transport stays as it is now, for the life of the document: a page that
// could replace its members could only lose its own answers, but need not.
function fix(object, name, value) {
  try {
    defineProperty(object, name, { value: value, writable: false, configurable: false, enumerable: true });
  } catch (fixed) {}
}
fix(transport, "onmessage", receive);
fix(transport, "send", transport.send);
fix(holder, "webChannelTransport", transport);
fix(window, "qt", holder);

// The document's own address, read before any script of the page ran: the
// program holds it against the address the engine has for the page.
const beginText = '{"type":6,"object":"trellis","method":@BEGIN@,"args":["' + key + '","' + documentId + '",' +
  quote(window.location.href) + '],"id":"' + documentId + '"}';
send('{"type":7,"object":"trellis","signal":@SIGNAL@}');
send(beginText);
// Back from the back/forward cache, the document takes over again.
addListener("pageshow", function (event) {
  if (event.persisted) send(beginText);
}, true);
// The engine does not say which document asks for a window, so a request
// without the user's gesture is refused; this document tells the program
// which address its next window.open asks for, and the program lets exactly
// that request through when the document is one of its own pages.
const nativeOpen = window.open;
const URLType = URL;
const toText = String;
const hrefOf = uncurry(Object.getOwnPropertyDescriptor(URL.prototype, "href").get);
const baseOf = uncurry(Object.getOwnPropertyDescriptor(Node.prototype, "baseURI").get);
const reflectApply = Reflect.apply;
defineProperty(window, "open", {
  value: function open(url, target, features) {
    let address = url;
    if (url !== undefined && url !== "") {
      try {
        address = hrefOf(new URLType(toText(url), baseOf(document)));
        send('{"type":6,"object":"trellis","method":@OPEN@,"args":["' + key + '","' + documentId + '",' +
          quote(address) + '],"id":"' + documentId + '"}');
      } catch (unreadable) {}
    }
    return reflectApply(nativeOpen, window, [address, target, features]);
  },
  writable: true,
  configurable: true,
  enumerable: true,
});
return function (text) {
  const call = documentId + "." + next++;
  return new PromiseType(function (resolve, reject) {
    mapSet(pending, call, { resolve: resolve, reject: reject });
    send('{"type":6,"object":"trellis","method":@POST@,"args":[' + quote(text) + ',"' + documentId + '","' + call +
      '"],"id":"' + call + '"}');
  });
};
)js";

// Fills in the script's markers with indices from PageChannel's meta-object, so the page can call
// by index. For example, if indexOfMethod gives 5 for post, every "@POST@" in the script becomes
// "5".
std::string transport_with_indices() {
  const QMetaObject& meta = PageChannel::staticMetaObject;
  std::string source = transport_source;
  const auto put = [&source](const std::string& mark, int index) {
    // The search resumes where the last replacement began. The inserted digits hold no '@', so
    // they cannot be matched again, and every occurrence is replaced.
    for (auto at = source.find(mark); at != std::string::npos; at = source.find(mark, at)) {
      source.replace(at, mark.size(), std::to_string(index));
    }
  };
  // These signature texts must match the declared parameter lists of the signal and the
  // Q_INVOKABLE methods exactly, or the lookup does not find them.
  put("@SIGNAL@", meta.indexOfSignal("answered(QString,QString)"));
  put("@POST@", meta.indexOfMethod("post(QString,QString,QString)"));
  put("@BEGIN@", meta.indexOfMethod("begin(QString,QString,QString)"));
  put("@OPEN@", meta.indexOfMethod("will_open(QString,QString,QString)"));
  return source;
}

// An answer as the page's end reads it: "+" or "-" before the JSON text.
QString answer_text(bool ok, std::string json_text) {
  // For example, ok with {"a":1} gives +{"a":1}. The script's settle drops the first character,
  // resolves with undefined when nothing is left and with the parsed JSON otherwise, and rejects
  // with an Error on "-".
  json_text.insert(json_text.begin(), ok ? '+' : '-');
  return QString::fromStdString(json_text);
}

// Only protocol, hostname and port are compared; path, query and fragment play no part. If either
// address fails to parse, the result is false.
bool same_origin(std::string_view a, std::string_view b) {
  const auto first = parse_page_address(a);
  const auto second = parse_page_address(b);
  return first && second && first->protocol == second->protocol && first->hostname == second->hostname &&
         first->port == second->port;
}

}  // namespace

// page_ is not owned. install_page_channel parents this object to the QWebChannel, and that
// channel to the page.
PageChannel::PageChannel(std::weak_ptr<Runtime> runtime, std::string label, QWebEnginePage* page, QObject* parent)
    : QObject(parent), runtime_(std::move(runtime)), label_(std::move(label)), page_(page) {}

// The result is the transport's response to the page's invocation. An empty text leaves the call
// pending in the script, because receive() settles only on a non-empty response.
QString PageChannel::post(const QString& message, const QString& document, const QString& call_name) {
  auto runtime = runtime_.lock();
  // If the runtime is gone, the call gets no answer, and its promise in the page stays pending.
  if (!runtime) return {};
  return at_callback_edge(*runtime, QString(), [&]() -> QString {
    // Calls of a document that another one has replaced are not this page's.
    if (document_.isEmpty() || document != document_) return {};
    const QByteArray text = message.toUtf8();
    // The text is read against the runtime's page key. If it cannot be read, or the runtime no
    // longer lists this window's label, the call is refused with no answer and no signal.
    auto call = read_page_call(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                               runtime->page_key);
    if (!call || !runtime->window_labels.contains(label_)) return {};
    // An answer given while post() runs becomes its result; a later one goes
    // to the page as the answered signal, if its document is still there.
    const std::uint64_t serial = ++calls_;
    std::weak_ptr<Runtime> weak = runtime;
    QPointer<PageChannel> self(this);
    // The document number and call name are copied in, so a deferred answer can be routed to the
    // page. The weak runtime and the QPointer drop an answer that arrives after either one is
    // gone.
    InvokeResolver resolver([weak, self, serial, document, call_name](bool ok, std::string json_text) {
      auto alive = weak.lock();
      if (!alive) return;
      if (App(alive).on_loop_thread()) {
        if (PageChannel* channel = self.data(); channel != nullptr && channel->answering_ == serial) {
          channel->answer_ = answer_text(ok, std::move(json_text));
          return;
        }
      }
      (void)App(alive).run_on_loop([self, document, call_name, envelope = answer_text(ok, std::move(json_text))] {
        PageChannel* channel = self.data();
        if (channel != nullptr && channel->document_ == document) Q_EMIT channel->answered(call_name, envelope);
      });
    });
    // answering_ is set, and answer_ is cleared, before the handler runs, so only an answer from
    // inside this call can land in answer_.
    answering_ = serial;
    answer_.reset();
    handle_page_call(runtime, label_, document_is_local_, document_url_, std::move(*call), std::move(resolver));
    // Once this is reset, any later answer to this call goes through run_on_loop.
    answering_ = 0;
    // exchange leaves answer_ empty for the next call. If there was no answer yet, the result is
    // an empty text, and the page waits for the signal.
    return std::exchange(answer_, std::nullopt).value_or(QString());
  });
}

void PageChannel::begin(const QString& key, const QString& document, const QString& document_url) {
  auto runtime = runtime_.lock();
  // Only a message carrying the runtime's page key and a non-empty document number can make a
  // document current.
  if (!runtime || key.toStdString() != runtime->page_key || document.isEmpty()) return;
  at_callback_edge(*runtime, [&] {
    // The engine's address of the page judges it. A document whose own
    // address is of another origin is not the one the engine means (the
    // engine already shows the address of a load it was asked for), and is
    // judged as no page at all.
    const std::string engine_url = page_->url().toString(QUrl::FullyEncoded).toStdString();
    // If the origins differ, document_url_ is left empty and the document is not local, so its
    // calls are handled as coming from no known page.
    const bool agrees = same_origin(engine_url, document_url.toStdString());
    // From here on, calls from any earlier document fail the document_ check in post() and
    // will_open().
    document_ = document;
    document_url_ = agrees ? engine_url : std::string();
    document_is_local_ = agrees && is_local_address(*runtime, engine_url);
    // Announced opens and page listeners belong to the document that is being replaced, so they
    // are dropped here and do not carry over to the new one.
    opens_.clear();
    forget_page_listeners(*runtime, label_);
  });
}

void PageChannel::will_open(const QString& key, const QString& document, const QString& url) {
  auto runtime = runtime_.lock();
  // Only the current document, and only when its engine address was judged local, may announce a
  // window it is about to open.
  if (!runtime || key.toStdString() != runtime->page_key || document_.isEmpty() || document != document_ || !document_is_local_) {
    return;
  }
  // In StrictMode a malformed address is invalid and is ignored, so it never takes up a slot.
  const QUrl address(url, QUrl::StrictMode);
  if (!address.isValid()) return;
  forget_stale_opens();
  // At most max_opens (8) announcements are kept. A ninth one pushes out the oldest.
  if (opens_.size() == max_opens) opens_.pop_front();
  opens_.push_back({address.toString(QUrl::FullyEncoded), std::chrono::steady_clock::now()});
}

// Announcements are matched by their fully encoded text. Each successful match removes one entry,
// so each announcement lets exactly one request through.
bool PageChannel::take_announced_open(const QUrl& url) {
  forget_stale_opens();
  const QString text = url.toString(QUrl::FullyEncoded);
  for (auto it = opens_.begin(); it != opens_.end(); ++it) {
    if (it->url == text) {
      opens_.erase(it);
      return true;
    }
  }
  return false;
}

// Entries are pushed in time order, so removing from the front while they are older than
// open_lifetime (2 s) clears every stale one.
void PageChannel::forget_stale_opens() {
  const auto now = std::chrono::steady_clock::now();
  while (!opens_.empty() && now - opens_.front().at > open_lifetime) opens_.pop_front();
}

PageChannel* install_page_channel(const std::shared_ptr<Runtime>& runtime, const std::string& label,
                                  QWebEnginePage* page) {
  // The script text is built once per installation, and then passed to page_interface_sources.
  const std::string transport = transport_with_indices();
  int n = 0;
  for (const auto& source : page_interface_sources(*runtime, transport)) {
    QWebEngineScript script;
    // Scripts are named trellis-0, trellis-1, and so on, in the order the sources come.
    script.setName(QStringLiteral("trellis-%1").arg(n++));
    script.setSourceCode(QString::fromStdString(source));
    // Running at DocumentCreation, before any script of the page, is what lets the transport
    // script capture the built-ins before the page can replace them.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    // Subframes get no interface, so only the top-level document can begin or post.
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);
  }
  // The channel is parented to the page, and the object to the channel, so both are deleted with
  // the page.
  auto* channel = new QWebChannel(page);
  auto* object = new PageChannel(runtime, label, page, channel);
  channel->registerObject(channel_object, object);
  // The transport goes into the same main world as the scripts, so window.qt.webChannelTransport
  // is visible to them.
  page->setWebChannel(channel, QWebEngineScript::MainWorld);
  return object;
}

}  // namespace trellis::detail
