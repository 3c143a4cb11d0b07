#include "trellis/qt/page_channel.hpp"

#include <QPointer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <string>
#include <string_view>
#include <utility>

#include "trellis/callback_edge.hpp"
#include "trellis/page_channel.hpp"

namespace trellis::detail {

namespace {

constexpr const char* channel_object = "trellis";

// The page's end of the channel, on the web channel's transport: a call is
// an invocation of post() whose response is the answer, or is empty when the
// answer follows as the answered signal. Written against the transport
// directly rather than with qwebchannel.js: one message a call, nothing of it
// reachable from the page. Methods and the signal go by their indices
// (@POST@, @BEGIN@, @SIGNAL@): a method's name would be looked up among the
// object's methods, and its overloads weighed, on every call.
constexpr const char* transport_source = R"js(
const transport = window.qt && window.qt.webChannelTransport;
if (!transport) return undefined;
const send = transport.send.bind(transport);
const stringify = JSON.stringify;
const parse = JSON.parse;
const here = window.location;
const PromiseType = Promise;
const MapType = Map;
const mapGet = Map.prototype.get;
const mapSet = Map.prototype.set;
const mapDelete = Map.prototype.delete;
const pending = new MapType();
let next = 1;
const ErrorType = Error;
// An answer is "+" and the value's JSON text, or "-" and the error's.
function settle(id, text) {
  const call = mapGet.call(pending, id);
  if (call === undefined) return;
  mapDelete.call(pending, id);
  const body = text.slice(1);
  if (text[0] === "+") {
    call.resolve(body === "" ? undefined : parse(body));
  } else {
    call.reject(new ErrorType(body));
  }
}
transport.onmessage = function (message) {
  const data = parse(message.data);
  if (data.type === 10 && typeof data.data === "string" && data.data !== "") {
    settle(data.id, data.data);
  } else if (data.type === 1 && data.object === "trellis" && data.signal === @SIGNAL@) {
    settle(data.args[0], data.args[1]);
  }
};
send(stringify({ type: 7, object: "trellis", signal: @SIGNAL@ }));
send(stringify({ type: 6, object: "trellis", method: @BEGIN@, args: [key], id: 0 }));
return function (text) {
  const id = next++;
  return new PromiseType(function (resolve, reject) {
    mapSet.call(pending, id, { resolve: resolve, reject: reject });
    send(stringify({ type: 6, object: "trellis", method: @POST@, args: [text, here.href, id], id: id }));
  });
};
)js";

std::string transport_with_indices() {
  const QMetaObject& meta = PageChannel::staticMetaObject;
  std::string source = transport_source;
  const auto put = [&source](const std::string& mark, int index) {
    for (auto at = source.find(mark); at != std::string::npos; at = source.find(mark, at)) {
      source.replace(at, mark.size(), std::to_string(index));
    }
  };
  put("@SIGNAL@", meta.indexOfSignal("answered(int,QString)"));
  put("@POST@", meta.indexOfMethod("post(QString,QString,int)"));
  put("@BEGIN@", meta.indexOfMethod("begin(QString)"));
  return source;
}

// An answer as the page's end reads it: "+" or "-" before the JSON text.
QString answer_text(bool ok, std::string json_text) {
  json_text.insert(json_text.begin(), ok ? '+' : '-');
  return QString::fromStdString(json_text);
}

}  // namespace

PageChannel::PageChannel(std::weak_ptr<Runtime> runtime, std::string label, QObject* parent)
    : QObject(parent), runtime_(std::move(runtime)), label_(std::move(label)) {}

QString PageChannel::post(const QString& message, const QString& page_url, int id) {
  auto runtime = runtime_.lock();
  if (!runtime) return {};
  return at_callback_edge(*runtime, QString(), [&]() -> QString {
    const QByteArray text = message.toUtf8();
    auto call = read_page_call(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                               runtime->page_key);
    if (!call || !runtime->window_labels.contains(label_)) return {};
    // A page makes its calls from one address: it is read and judged again
    // only when it changes (no address, as at the start, is never local).
    if (page_url != page_url_text_) {
      page_url_text_ = page_url;
      page_url_ = page_url.toStdString();
      page_is_local_ = is_local_address(*runtime, page_url_);
    }
    // An answer given while post() runs becomes its result; a later one goes
    // to the page as the answered signal.
    const std::uint64_t serial = ++calls_;
    std::weak_ptr<Runtime> weak = runtime;
    QPointer<PageChannel> self(this);
    InvokeResolver resolver([weak, self, serial, id](bool ok, std::string json_text) {
      auto alive = weak.lock();
      if (!alive) return;
      if (App(alive).on_loop_thread()) {
        if (PageChannel* channel = self.data(); channel != nullptr && channel->answering_ == serial) {
          channel->answer_ = answer_text(ok, std::move(json_text));
          return;
        }
      }
      (void)App(alive).run_on_loop([self, id, envelope = answer_text(ok, std::move(json_text))] {
        if (self) Q_EMIT self->answered(id, envelope);
      });
    });
    answering_ = serial;
    answer_.reset();
    handle_page_call(runtime, label_, page_is_local_, page_url_, std::move(*call), std::move(resolver));
    answering_ = 0;
    return std::exchange(answer_, std::nullopt).value_or(QString());
  });
}

void PageChannel::begin(const QString& key) {
  auto runtime = runtime_.lock();
  if (!runtime || key.toStdString() != runtime->page_key) return;
  forget_page_listeners(*runtime, label_);
}

void install_page_channel(const std::shared_ptr<Runtime>& runtime, const std::string& label, QWebEnginePage* page) {
  const std::string transport = transport_with_indices();
  int n = 0;
  for (const auto& source : page_interface_sources(*runtime, transport)) {
    QWebEngineScript script;
    script.setName(QStringLiteral("trellis-%1").arg(n++));
    script.setSourceCode(QString::fromStdString(source));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);
  }
  auto* channel = new QWebChannel(page);
  channel->registerObject(channel_object, new PageChannel(runtime, label, channel));
  page->setWebChannel(channel, QWebEngineScript::MainWorld);
}

}  // namespace trellis::detail
