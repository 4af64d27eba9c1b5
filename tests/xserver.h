// The X server of the tests on a screen: Xvfb on the first free display, and a window
// manager (openbox) started on it and stopped again when a test wants one. A test that
// cannot have them skips with the reason; with QUORVEX_NEED_XVFB set (CI) it fails.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <X11/Xlib.h>

class xserver {
 public:
  ~xserver() {
    stop_manager();
    stop();
  }
  // Starts the server once per process and names it in DISPLAY.
  bool start(std::string& why) {
    if (pid_ > 0) return true;
    int fds[2];
    if (pipe(fds) != 0) {
      why = "no pipe for Xvfb";
      return false;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      quiet();
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      stop();
      why = "Xvfb could not be started (Debian package xvfb; scripts/install-deps installs it)";
      return false;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
  }
  void stop() { end(pid_); }
  // Starts openbox on the server and waits until it manages the screen (it owns the
  // screen's manager selection).
  bool start_manager(std::string& why) {
    if (manager_ > 0) return true;
    manager_ = fork();
    if (manager_ == 0) {
      quiet();
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
      why = "no display for the window manager";
      stop_manager();
      return false;
    }
    // It takes the selection first and names its check window when it is set up.
    const Atom selection = XInternAtom(d, "WM_S0", False);
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    bool up = false;
    for (int i = 0; i < 500 && !up; ++i) {
      up = XGetSelectionOwner(d, selection) != 0 && named(d, check);
      if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      int status = 0;
      if (!up && waitpid(manager_, &status, WNOHANG) == manager_) break;
    }
    XCloseDisplay(d);
    // Its first windows of its own are made just after.
    if (up) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!up) {
      stop_manager();
      why =
          "openbox could not be started (Debian package openbox; scripts/install-deps installs it)";
      return false;
    }
    return true;
  }
  void stop_manager() {
    if (manager_ <= 0) return;
    end(manager_);
    // Until the selection is free again a new start would still see the manager; a check
    // window it named and left on the root would make the toolkit ask a window that is gone.
    if (Display* d = XOpenDisplay(nullptr)) {
      const Atom selection = XInternAtom(d, "WM_S0", False);
      const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
      for (int i = 0; i < 300 && XGetSelectionOwner(d, selection) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      XDeleteProperty(d, DefaultRootWindow(d), check);
      XCloseDisplay(d);
    }
  }

  // One server for the process: the toolkit keeps its display connection.
  static xserver& the() {
    static xserver s;
    return s;
  }

 private:
  static bool named(Display* d, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found =
        XGetWindowProperty(d, DefaultRootWindow(d), property, 0, 1, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        count == 1;
    if (data != nullptr) XFree(data);
    return found;
  }
  static void end(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  static void quiet() {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
  }
  pid_t pid_ = -1;
  pid_t manager_ = -1;
};

// Skips the test (fails it in CI) when the server or the manager cannot be had.
#define XSERVER_OR_SKIP(started, why)                                   \
  do {                                                                  \
    if (!(started)) {                                                   \
      if (std::getenv("QUORVEX_NEED_XVFB") != nullptr) FAIL() << (why); \
      GTEST_SKIP() << (why);                                            \
    }                                                                   \
  } while (0)
