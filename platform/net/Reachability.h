#pragma once
// Whether the device has a network. Per App: `app.service<qb::Reachability>()`.
//
// By default it looks at the real interfaces: some interface other than loopback is up and
// running and has an IPv4 address or a routable IPv6 address. A setting can make it always
// reachable (a machine without a network running everything on loopback, as the demo can) or
// never; the test switch forces it off whatever the setting says.
namespace qb {

class App;

enum class ReachabilityMode { Interfaces, Always, Never };

class Reachability {
public:
    Reachability() = default;
    explicit Reachability(App&) {}

    bool hasNetwork() const;

    ReachabilityMode mode() const { return mode_; }
    void setMode(ReachabilityMode m) { mode_ = m; }
    void forceOff(bool off) { forcedOff_ = off; }
    bool forcedOff() const { return forcedOff_; }

    static bool interfacesUp();
    // "interfaces", "always", "never"; false for anything else.
    static bool parseMode(const char* text, ReachabilityMode& out);

private:
    ReachabilityMode mode_ = ReachabilityMode::Interfaces;
    bool forcedOff_ = false;
};

}  // namespace qb
