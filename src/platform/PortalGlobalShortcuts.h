// The study keys through the desktop's GlobalShortcuts portal
// (org.freedesktop.portal.GlobalShortcuts on org.freedesktop.portal.Desktop),
// for a Wayland session, where no program may take another's keys itself.
// The keys taken form one portal session: each change of them closes the
// session and binds the keys taken then in a new one, each key named by its
// remote command ("record", ...), described for the learner and with its
// arrow as the preferred trigger. The desktop may ask the learner to confirm
// or change the triggers; what it answers comes back later, and a refusal
// is told through `onNote`. An activation reaches `onPress` with the key's
// identifier.
//
// Without the portal (no bus, no portal, or one without GlobalShortcuts)
// every key is refused and Unavailable says why and what to do instead.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <string>
#include <vector>

#include "core/stage/PlayerServices.h"

namespace vorlan {

class PortalGlobalShortcuts : public QObject, public GlobalHotkeys {
    Q_OBJECT
  public:
    static constexpr const char* kService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kInterface = "org.freedesktop.portal.GlobalShortcuts";

    // Asks `bus` whether the portal offers GlobalShortcuts (waiting for its
    // answer). `onPress` and `onNote` (a text for the learner) are called
    // from the event loop.
    PortalGlobalShortcuts(QDBusConnection bus, std::function<void(int id)> onPress,
                          std::function<void(const std::string& note)> onNote);
    ~PortalGlobalShortcuts() override;

    // Identifiers are 1, 2, 3, ... in the order keys were taken; the key is
    // bound once the event loop runs.
    int Register(int virtualKey, HotkeyModifier modifier) override;
    void Unregister(int id) override;
    std::string Unavailable() const override { return unavailable_; }

    // The portal session's object path; empty while there is none.
    QString SessionPath() const { return session_; }

  private slots:
    void OnResponse(uint response, const QVariantMap& results);
    // Activated(o session_handle, s shortcut_id, t timestamp, a{sv} options).
    void OnActivated(const QDBusMessage& message);

  private:
    struct Key {
        int id;
        int virtualKey;
        HotkeyModifier modifier;
    };
    enum class Step { None, Creating, Binding, Bound };

    // Closes the session and binds the keys taken now in a new one, once.
    void Rebind();
    void CloseSession();
    // Calls `method` of the portal, whose answer comes to OnResponse at the
    // request made from `token`.
    bool Request(const QString& method, const QList<QVariant>& arguments, const QString& token);
    // Listens for the answer at the request `path` alone (none when empty).
    void AwaitAnswerAt(const QString& path);
    QString NextToken();

    QDBusConnection bus_;
    std::function<void(int id)> onPress_;
    std::function<void(const std::string& note)> onNote_;
    std::string unavailable_;
    std::vector<Key> keys_;
    int nextId_ = 1;
    int tokens_ = 0;
    bool rebindPending_ = false;
    Step step_ = Step::None;
    QString request_;  // the request whose answer is awaited
    QString session_;
};

}  // namespace vorlan
