// The idle watcher's session bus (sd-bus): whether a name has an owner (another screen saver,
// GNOME's compositor), GNOME's session inhibitors, and, on X11, the org.freedesktop.ScreenSaver
// inhibitors the watcher keeps itself where no other program offers them.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace poromeki {

class SessionBus {
 public:
  // Connects to the user's session bus; connected() is false when there is none.
  SessionBus();
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  void Close();
  bool connected() const { return bus_ != nullptr; }
  sd_bus* bus() const { return bus_; }
  bool HasOwner(const char* name);

  // The loop's wait: the descriptor, its events, and the longest wait in ms (-1: none).
  int Fd();
  short Events();
  int TimeoutMs();
  // Handles every message that arrived. False when the bus has gone.
  bool Process();

 private:
  sd_bus* bus_ = nullptr;
};

// GNOME's session manager's inhibitors of idleness (org.gnome.SessionManager IsInhibited with
// the idle flag): a video player full screen, a presentation. No session manager: none.
class GnomeSessionInhibitors {
 public:
  // `changed` runs when the session manager reports an inhibitor gone.
  GnomeSessionInhibitors(sd_bus* bus, std::function<void()> changed);
  ~GnomeSessionInhibitors();
  bool Inhibited();

 private:
  static int OnRemoved(sd_bus_message*, void* data, sd_bus_error*);
  sd_bus* bus_;
  std::function<void()> changed_;
  sd_bus_slot* slot_ = nullptr;
};

// org.freedesktop.ScreenSaver's Inhibit and UnInhibit, which video players and browsers call on
// X11, offered by the watcher where no other program owns the name. An inhibitor ends with
// UnInhibit from the bus client that took it, or when that client leaves the bus. A client
// holds at most 16 inhibitors, all clients together 256; further Inhibit calls get an error.
class ScreenSaverInhibitors {
 public:
  // `changed` runs when an inhibitor is taken or ends.
  ScreenSaverInhibitors(sd_bus* bus, std::function<void()> changed);
  ~ScreenSaverInhibitors();
  // False when another program owns the name (`why` says which).
  bool Offer(std::string* why);
  bool Inhibited() const { return !held_.empty(); }
  const std::string& Holder() const;

 private:
  struct Hold {
    std::string application;
    std::string sender;  // the unique bus name of the client that took it
    sd_bus_track* track = nullptr;
  };
  static int OnInhibit(sd_bus_message* m, void* data, sd_bus_error* error);
  static int OnUnInhibit(sd_bus_message* m, void* data, sd_bus_error* error);
  static int OnHolderGone(sd_bus_track* track, void* data);
  void Release(uint32_t cookie);

  sd_bus* bus_;
  std::function<void()> changed_;
  sd_bus_slot* slots_[2] = {nullptr, nullptr};
  bool owned_ = false;
  uint32_t nextCookie_ = 0;
  std::map<uint32_t, Hold> held_;
};

}  // namespace poromeki
