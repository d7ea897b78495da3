/*
 * Works as a state machine over the session bus. The constructor probes the portal, and a failed
 * probe makes Register refuse keys from then on. Register and Unregister only edit the key list
 * and schedule one rebind, which closes the old session and sends CreateSession. OnResponse then
 * carries the step from Creating to Binding to Bound, sending BindShortcuts in between, and any
 * failure falls back to None. Activations count only in Bound and for the current session.
 */
#include "platform/PortalGlobalShortcuts.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingReply>
#include <QMetaObject>
#include <QTimer>
#include <string_view>
#include <utility>

#include "core/study/StudyKeys.h"

namespace {

// One shortcut as BindShortcuts takes it: (sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

}  // namespace

// Has to stand at global scope, because it specializes a Qt template; hence the unnamed namespace
// is closed before it and opened again after.
Q_DECLARE_METATYPE(PortalShortcut)

namespace {

// The structure markers make this one (sa{sv}) value; without them the two fields would be written
// side by side. The field order is the wire order.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

// Shortcuts are only sent here, but qDBusRegisterMetaType needs both directions.
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// How long the portal may take to say whether it is there: it may first be
// started by the bus.
constexpr int kProbeTimeoutMs = 5000;

constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
constexpr const char* kSessionInterface = "org.freedesktop.portal.Session";

}  // namespace

namespace vorlan {

namespace {

std::string WaylandReason() {
    return "Wayland桌面不允许程序直接占用全局按键，而这个桌面没有提供全局快捷键服务"
           "（GlobalShortcuts门户）。\r\n热键只在播放器窗口有焦点时起作用；要在其他程序里使用，"
           "请在桌面的键盘设置中\r\n为命令“vorlan --remote record”（以及repeat、previous、next、"
           "play-pause）设置快捷键。";
}

// The part of the bus's unique name that the portal's object paths use:
// ":1.42" gives "1_42".
QString SenderPart(const QDBusConnection& bus) {
    QString name = bus.baseService();
    if (name.startsWith(QLatin1Char(':'))) {
        name.remove(0, 1);
    }
    return name.replace(QLatin1Char('.'), QLatin1Char('_'));
}

// A results value that is an object path, given as one or as a string.
QString PathOf(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
        return value.value<QDBusObjectPath>().path();
    }
    return value.toString();
}

// The size is passed along because a string_view need not end in a NUL.
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

PortalGlobalShortcuts::PortalGlobalShortcuts(QDBusConnection bus,
                                             std::function<void(int id)> onPress,
                                             std::function<void(const std::string& note)> onNote)
    : bus_(std::move(bus)), onPress_(std::move(onPress)), onNote_(std::move(onNote)) {
    // Element and list are both registered before any call, or QtDBus could not marshal the
    // shortcuts argument of BindShortcuts.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    if (!bus_.isConnected()) {
        unavailable_ = WaylandReason();
        return;
    }
    // Reading a property shows whether the interface exists without creating a session.
    QDBusMessage probe = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    probe << QString::fromLatin1(kInterface) << QStringLiteral("version");
    const QDBusMessage answer = bus_.call(probe, QDBus::Block, kProbeTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage) {
        unavailable_ = WaylandReason();
        return;
    }
    // Connected once for the object's life, not per session; OnActivated sorts out signals of
    // other sessions.
    bus_.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                 SLOT(OnActivated(QDBusMessage)));
}

PortalGlobalShortcuts::~PortalGlobalShortcuts() {
    CloseSession();
}

int PortalGlobalShortcuts::Register(int virtualKey, HotkeyModifier modifier) {
    // 0 means refused and is never an identifier. Keys that FindStudyKey does not know must stop
    // here: OnResponse and OnActivated dereference its result unchecked.
    if (!unavailable_.empty() || FindStudyKey(virtualKey) == nullptr) {
        return 0;
    }
    keys_.push_back({nextId_, virtualKey, modifier});
    Rebind();
    return nextId_++;
}

// An unknown identifier changes nothing and leaves the session alone.
void PortalGlobalShortcuts::Unregister(int id) {
    for (auto it = keys_.begin(); it != keys_.end(); ++it) {
        if (it->id == id) {
            keys_.erase(it);
            Rebind();
            return;
        }
    }
}

void PortalGlobalShortcuts::Rebind() {
    if (rebindPending_) {
        return;
    }
    // The four keys of one choice come one after the other: they are bound
    // together, once the event loop runs.
    rebindPending_ = true;
    // With `this` as context, the timer is dropped if the object is destroyed first.
    QTimer::singleShot(0, this, [this] {
        rebindPending_ = false;
        // Comes before the empty check, so that giving up the last key also ends the session.
        CloseSession();
        if (keys_.empty()) {
            return;
        }
        // The first round uses "vorlan1" for the request and "vorlan2" for the session;
        // BindShortcuts then gets "vorlan3".
        const QString token = NextToken();
        if (Request(QStringLiteral("CreateSession"),
                    {QVariantMap{{QStringLiteral("handle_token"), token},
                                 {QStringLiteral("session_handle_token"), NextToken()}}},
                    token)) {
            // Setting the step after the call is early enough: a blocking call runs no event loop,
            // so OnResponse cannot have come yet.
            step_ = Step::Creating;
        }
    });
}

// Also drops the awaited answer, so that a late response to an abandoned request cannot move the
// new round forward.
void PortalGlobalShortcuts::CloseSession() {
    if (!session_.isEmpty()) {
        bus_.call(QDBusMessage::createMethodCall(kService, session_, kSessionInterface,
                                                 QStringLiteral("Close")),
                  QDBus::NoBlock);
    }
    AwaitAnswerAt({});
    session_.clear();
    step_ = Step::None;
}

void PortalGlobalShortcuts::AwaitAnswerAt(const QString& path) {
    if (!request_.isEmpty()) {
        // Must repeat the arguments of the connect below exactly, or the old subscription stays.
        bus_.disconnect(kService, request_, kRequestInterface, QStringLiteral("Response"), this,
                        SLOT(OnResponse(uint, QVariantMap)));
    }
    request_ = path;
    if (!request_.isEmpty()) {
        bus_.connect(kService, request_, kRequestInterface, QStringLiteral("Response"), this,
                     SLOT(OnResponse(uint, QVariantMap)));
    }
}

QString PortalGlobalShortcuts::NextToken() {
    return QStringLiteral("vorlan%1").arg(++tokens_);
}

// For bus name ":1.42" and token "vorlan1" the path ends in "request/1_42/vorlan1". The reply only
// confirms the request; the outcome arrives later as a Response signal. On failure the session is
// already closed and the step None, so callers need no cleanup.
bool PortalGlobalShortcuts::Request(const QString& method, const QList<QVariant>& arguments,
                                    const QString& token) {
    // The answer is listened for at the request's path before asking, so
    // that a quick answer is not missed.
    AwaitAnswerAt(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                      .arg(SenderPart(bus_), token));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(arguments);
    const QDBusMessage answer = bus_.call(call, QDBus::Block, kProbeTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage) {
        onNote_("桌面的全局快捷键服务出错，热键无法使用：" + answer.errorMessage().toStdString());
        CloseSession();
        return false;
    }
    // A portal older than the request tokens answers at a path of its own.
    const QString handle =
        answer.arguments().isEmpty() ? QString() : PathOf(answer.arguments().constFirst());
    if (!handle.isEmpty() && handle != request_) {
        AwaitAnswerAt(handle);
    }
    return true;
}

void PortalGlobalShortcuts::OnResponse(uint response, const QVariantMap& results) {
    if (step_ == Step::Creating) {
        if (response != 0) {
            CloseSession();
            onNote_("桌面没有同意播放器使用全局快捷键，热键无法使用。");
            return;
        }
        // Stored before BindShortcuts is sent, so that a failure there can close this session.
        session_ = PathOf(results.value(QStringLiteral("session_handle")));
        QList<PortalShortcut> shortcuts;
        // A key changed since CreateSession also has a rebind pending, which replaces this
        // session.
        for (const Key& key : keys_) {
            const StudyKey& study = *FindStudyKey(key.virtualKey);
            // A key named "X" gives "CTRL+X" with Control and plain "X" otherwise.
            const QString trigger =
                (key.modifier == HotkeyModifier::Control ? QStringLiteral("CTRL+") : QString()) +
                Text(study.keyName);
            shortcuts.append({Text(study.command),
                              {{QStringLiteral("description"), Text(study.description)},
                               {QStringLiteral("preferred_trigger"), trigger}}});
        }
        const QString token = NextToken();
        // The session goes as QDBusObjectPath because a QString would be sent with type s instead
        // of o.
        if (Request(QStringLiteral("BindShortcuts"),
                    {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts),
                     QString(), QVariantMap{{QStringLiteral("handle_token"), token}}},
                    token)) {
            step_ = Step::Binding;
        }
        return;
    }
    if (step_ == Step::Binding) {
        if (response != 0) {
            CloseSession();
            onNote_("桌面没有同意播放器使用全局快捷键，热键无法使用。");
            return;
        }
        // The results are not read: activations name the shortcut, so triggers the learner changed
        // work the same.
        step_ = Step::Bound;
    }
}

void PortalGlobalShortcuts::OnActivated(const QDBusMessage& message) {
    // (o session_handle, s shortcut_id, t timestamp, a{sv} options)
    const QList<QVariant> arguments = message.arguments();
    const QString session = arguments.isEmpty() ? QString() : PathOf(arguments.constFirst());
    // value(1) gives an empty string when the argument is missing, where indexing would be out of
    // range.
    const QString shortcut = arguments.value(1).toString();
    if (step_ != Step::Bound || session != session_) {
        return;
    }
    for (const Key& key : keys_) {
        if (shortcut == Text(FindStudyKey(key.virtualKey)->command)) {
            // Queued so that onPress_ runs after this handler has returned; the identifier is
            // copied because keys_ may change before then.
            QMetaObject::invokeMethod(
                this, [this, id = key.id] { onPress_(id); }, Qt::QueuedConnection);
            return;
        }
    }
}

}  // namespace vorlan
