/*
 * Implements the vhid tool's commands. Each handler splits its arguments and checks every number,
 * size and file before it changes anything on the system. It then works through ControlClient, the
 * root-device and driver-service helpers and named events. RunCommand dispatches on the command
 * name, and every handler answers through a single result string: the output on success, the
 * reason on failure. Multi-line output is joined with a separator the caller chooses. Plug, unplug
 * and cleanup then poll with WaitUntil, bounded by a timeout, until the driver's view matches the
 * registrations.
 */
#include "commands.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "../driver/vhid_protocol.h"
#include "control_client.h"
#include "driver_service.h"
#include "hex_text.h"
#include "root_devices.h"
#include "win_util.h"

namespace vhid {

// The ranges named in this text must match the parse limits used by the handlers below.
const char kUsage[] =
    "usage: vhid <command> [arguments]\n"
    "  plug <descriptor.hex> <vid> <pid> <instance> [--product NAME]\n"
    "       [--version HEX] [--driver PATH.sys] [--timeout-ms N]\n"
    "       [--product-delay-ms N] [--xinput-interface N | --xinput-pad]\n"
    "      plug in a virtual controller; prints its HID interface path;\n"
    "      with --xinput-interface its path names it as an Xbox pad's\n"
    "      XInput collection (&IG_NN, N 0..99); with --xinput-pad Wine's\n"
    "      winexinput.sys serves it as an Xbox pad, which XInput lists\n"
    "      (the descriptor then has X, Y, Rx, Ry, Z left trigger, Rz right\n"
    "      trigger, a hat and buttons 1..10)\n"
    "      with --product-delay-ms it holds each request for its product\n"
    "      string N ms, and the device host with it\n"
    "  feed <instance> <report> [<report>...]\n"
    "      hand reports (hex bytes, report ID first if the descriptor has\n"
    "      IDs) to the controller, in order; prints qpc=<ticks> per report\n"
    "  feed-file <instance> <reports.txt> [--interval-ms N]\n"
    "      feed every report line of a file, N ms apart (default 0)\n"
    "  feed-later <instance> <delay-ms> <interval-ms> <report>...\n"
    "      have the driver feed the reports itself, the first after the\n"
    "      delay, the next ones the interval apart; returns at once\n"
    "  release-products\n"
    "      let the held product-string requests go (see --product-delay-ms)\n"
    "  product-held\n"
    "      held=1 while a device holds a product-string request, else held=0\n"
    "  unplug <instance> [--timeout-ms N]\n"
    "  list\n"
    "      controllers the driver serves and their registrations\n"
    "  cleanup [--timeout-ms N]\n"
    "      remove every virtual controller and the driver service\n"
    "  session\n"
    "      read commands from stdin, one per line; answer each with one\n"
    "      line, \"ok [result]\" or \"error <reason>\"\n"
    "vid, pid and version are hex; instance is decimal, 0..9999\n";
// Ties the 0..9999 in the usage text to kMaxInstance, so changing the limit breaks the build until
// the text is updated.
static_assert(kMaxInstance == 9999, "usage text");

namespace {

// Defaults for waiting until a device is ready or gone; --timeout-ms overrides them per command.
constexpr DWORD kDefaultPlugTimeoutMs = 30000;
constexpr DWORD kDefaultRemoveTimeoutMs = 20000;
// Timeout handed to every ControlClient::Feed call in FeedReports; no option changes it.
constexpr DWORD kBusyTimeoutMs = 5000;

// Positional arguments, --name value options and --name flags (whose value
// is empty).
struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
};

// Starts at index 1 because args[0] is the command name. An argument is an option only if it is
// longer than two characters and begins with "--", so a bare "--" is positional. Flags are matched
// first and stored with an empty value. An option takes the next argument whatever it looks like,
// so "--product --x" names the product "--x". When an option is repeated, the last value wins.
bool SplitArguments(const std::vector<std::string>& args,
                    const std::vector<std::string>& known_options,
                    Arguments* parsed, std::string* error,
                    const std::vector<std::string>& known_flags = {}) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      const std::string name = arg.substr(2);
      bool flag = false;
      for (const std::string& known_flag : known_flags) {
        flag |= known_flag == name;
      }
      if (flag) {
        parsed->options[name].clear();
        continue;
      }
      bool known = false;
      for (const std::string& option : known_options) known |= option == name;
      if (!known) {
        *error = "unknown option --" + name;
        return false;
      }
      if (i + 1 == args.size()) {
        *error = "option --" + name + " needs a value";
        return false;
      }
      parsed->options[name] = args[++i];
    } else {
      parsed->positional.push_back(arg);
    }
  }
  return true;
}

// Only an exact count passes; too many and too few both report the count received.
bool ExpectPositional(const Arguments& parsed, std::size_t count,
                      const std::string& command, std::string* error) {
  if (parsed.positional.size() == count) return true;
  *error = command + " takes " + std::to_string(count) + " argument(s), got " +
           std::to_string(parsed.positional.size());
  return false;
}

// Decimal only, so "0x10" or "-1" is refused.
bool ParseInstance(const std::string& text, unsigned long* instance,
                   std::string* error) {
  if (ParseNumber(text, 10, kMaxInstance, instance)) return true;
  *error = "instance must be a decimal number 0.." +
           std::to_string(kMaxInstance) + ", got \"" + text + "\"";
  return false;
}

// Parses into an unsigned long and narrows only after the 0..ffff check, so the cast cannot lose
// bits. A 0x prefix is accepted, as in ParseNumber's base-16 cases.
bool ParseHex16(const std::string& text, const char* what,
                unsigned short* value, std::string* error) {
  unsigned long wide = 0;
  if (!ParseNumber(text, 16, 0xFFFF, &wide)) {
    *error = std::string(what) + " must be a hex number 0..ffff, got \"" +
             text + "\"";
    return false;
  }
  *value = static_cast<unsigned short>(wide);
  return true;
}

// An absent option gives the default. A present value outside 0..3600000 ms (one hour) is an error
// rather than a fallback. It also parses --interval-ms, whose default is 0.
bool ParseTimeout(const Arguments& parsed, const char* name,
                  DWORD default_value, DWORD* value, std::string* error) {
  const auto found = parsed.options.find(name);
  if (found == parsed.options.end()) {
    *value = default_value;
    return true;
  }
  unsigned long number = 0;
  if (!ParseNumber(found->second, 10, 3600000, &number)) {
    *error = std::string("--") + name + " must be 0..3600000 ms";
    return false;
  }
  *value = number;
  return true;
}

bool ReadTextFile(const std::string& path, std::string* text,
                  std::string* error) {
  // Opened in binary mode, so CRLF line ends reach the hex parsers unchanged, and they accept
  // them.
  std::ifstream file(Widen(path).c_str(), std::ios::binary);
  if (!file) {
    *error = "cannot read " + path;
    return false;
  }
  std::ostringstream content;
  content << file.rdbuf();
  *text = content.str();
  return true;
}

// Looks for the driver image beside the running executable: the module path is cut after its last
// slash or backslash, and the .sys name is appended. With no separator, or when GetModuleFileNameW
// returns 0, only the bare file name is left, relative to the current directory.
std::wstring DefaultDriverPath() {
  wchar_t module[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::wstring path(module, length);
  const std::size_t slash = path.find_last_of(L"\\/");
  path =
      slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
  return path + L"ostrel_vhid.sys";
}

// Raw performance-counter ticks, taken just before each Feed so the caller can compare them with
// its own QueryPerformanceCounter readings.
std::string Qpc() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return std::to_string(now.QuadPart);
}

// Waits until the driver no longer serves `instance` (or is not loaded).
bool WaitUntilDriverDropped(unsigned long instance, DWORD timeout_ms) {
  // Done when the control device cannot be opened, or when Find fails with an empty error, meaning
  // the instance is not found. A Find failure that sets an error means the query itself failed, so
  // the wait goes on.
  return WaitUntil(
      [&] {
        ControlClient control;
        std::string error;
        if (!control.Open(&error)) return true;
        DeviceState state = {};
        return !control.Find(instance, &state, &error) && error.empty();
      },
      timeout_ms);
}

// Removes every registration of `instance`; a leftover from an earlier run
// must not shadow the device about to be plugged.
bool RemoveInstance(unsigned long instance, DWORD timeout_ms, int* removed,
                    std::string* error) {
  std::vector<OwnedDevice> devices;
  if (!ListOwnedDevices(&devices, error)) return false;
  *removed = 0;
  // Only registrations that record an instance number can match; incomplete ones are left for
  // cleanup to remove.
  for (const OwnedDevice& device : devices) {
    if (!device.has_instance || device.instance != instance) continue;
    if (!RemoveRootDevice(device.instance_id, error)) return false;
    ++*removed;
  }
  // The driver wait runs only if something was removed, so an instance that was never plugged
  // returns at once with *removed at 0.
  if (*removed > 0 && !WaitUntilDriverDropped(instance, timeout_ms)) {
    *error = "virtual controller " + std::to_string(instance) +
             " was removed but the driver still serves it";
    return false;
  }
  return true;
}

// Parses and checks everything first: the descriptor file and length, vid, pid, instance, version,
// delay, XInput options, product length and driver path. Only then does it install services or
// register the device, so a bad argument changes nothing on the system.
bool Plug(const std::vector<std::string>& args, std::string* result) {
  Arguments parsed;
  if (!SplitArguments(args,
                      {"product", "product-delay-ms", "version", "driver",
                       "timeout-ms", "xinput-interface"},
                      &parsed, result, {"xinput-pad"}) ||
      !ExpectPositional(parsed, 4, "plug", result)) {
    return false;
  }
  PlugRequest request;
  std::string text;
  if (!ReadTextFile(parsed.positional[0], &text, result)) return false;
  if (!ParseDescriptorText(text, &request.descriptor, result)) {
    *result = parsed.positional[0] + ": " + *result;
    return false;
  }
  // A longer descriptor is refused here rather than sent in the request.
  if (request.descriptor.size() > kMaxDescriptorLength) {
    *result = "descriptor is longer than " +
              std::to_string(kMaxDescriptorLength) + " bytes";
    return false;
  }
  DWORD timeout_ms = 0;
  if (!ParseHex16(parsed.positional[1], "vid", &request.vendor_id, result) ||
      !ParseHex16(parsed.positional[2], "pid", &request.product_id, result) ||
      !ParseInstance(parsed.positional[3], &request.instance, result) ||
      !ParseTimeout(parsed, "timeout-ms", kDefaultPlugTimeoutMs, &timeout_ms,
                    result)) {
    return false;
  }
  if (parsed.options.count("version") != 0 &&
      !ParseHex16(parsed.options["version"], "version", &request.version,
                  result)) {
    return false;
  }
  if (parsed.options.count("product-delay-ms") != 0 &&
      !ParseNumber(parsed.options["product-delay-ms"], 10, kMaxProductDelayMs,
                   &request.product_delay_ms)) {
    *result = "--product-delay-ms must be 0.." +
              std::to_string(kMaxProductDelayMs) + " ms";
    return false;
  }
  // xinput_interface is written only when the option is given; the conflict check below treats any
  // value of 0 or more as given.
  unsigned long xinput_interface = 0;
  if (parsed.options.count("xinput-interface") != 0) {
    if (!ParseNumber(parsed.options["xinput-interface"], 10, 99,
                     &xinput_interface)) {
      *result = "--xinput-interface must be 0..99";
      return false;
    }
    request.xinput_interface = static_cast<int>(xinput_interface);
  }
  // SplitArguments stores a flag with an empty value, so only its presence counts.
  request.xinput_pad = parsed.options.count("xinput-pad") != 0;
  if (request.xinput_pad && request.xinput_interface >= 0) {
    *result =
        "--xinput-pad names its interfaces itself: drop --xinput-interface";
    return false;
  }
  // A device that holds its product string holds it until released anew.
  if (request.product_delay_ms != 0 &&
      !SetNamedEvent(kReleaseProductsUserName, false, result)) {
    return false;
  }
  // Default name when --product is absent. The length limit is checked on the widened string, so
  // it counts wide characters.
  request.product =
      Widen(parsed.options.count("product") != 0 ? parsed.options["product"]
                                                 : "Ostrel virtual controller");
  if (request.product.size() > kMaxProductChars) {
    *result = "product name is longer than " +
              std::to_string(kMaxProductChars) + " characters";
    return false;
  }
  const std::wstring driver = parsed.options.count("driver") != 0
                                  ? Widen(parsed.options["driver"])
                                  : DefaultDriverPath();
  // Only existence is checked, so a wrong path fails before any service is installed.
  if (GetFileAttributesW(driver.c_str()) == INVALID_FILE_ATTRIBUTES) {
    *result = "driver image not found: " + Narrow(driver);
    return false;
  }

  int replaced = 0;
  // The XInput bus runs in the minidriver's device host and feeds its
  // device table, so the minidriver starts first in both cases.
  const bool pad = request.xinput_pad;
  // The chain stops at the first failure and leaves earlier steps in place, which cleanup can
  // undo. Stale registrations of the same instance go before the new one is registered, and the
  // services start only once that registration exists.
  if (!InstallDriverService(kServiceName, driver, result) ||
      (pad && !InstallDriverService(kXinputBusServiceName, driver, result)) ||
      !RemoveInstance(request.instance, timeout_ms, &replaced, result) ||
      !RegisterRootDevice(request, result) ||
      !StartDriverService(kServiceName, result) ||
      (pad && !StartDriverService(kXinputBusServiceName, result))) {
    return false;
  }

  // Ready means: the driver has the device and hidclass reads from it, and
  // the HID interface can be opened (Wine announces it a little earlier).
  std::wstring path;
  std::string last_error;
  // Each attempt opens a fresh ControlClient, since the driver may not be loaded yet. last_error
  // is set before each check, so a timeout names the first condition still unmet: no driver,
  // device not served, hidclass not reading, or interface not openable.
  const bool ready = WaitUntil(
      [&] {
        ControlClient control;
        DeviceState state = {};
        if (!control.Open(&last_error)) return false;
        last_error = "the driver does not serve the device yet";
        if (!control.Find(request.instance, &state, &last_error)) return false;
        last_error = "hidclass has not started reading";
        if ((state.flags & kStateReading) == 0) return false;
        last_error = "its HID interface cannot be opened yet";
        path = FindHidInterface(request.instance);
        return !path.empty();
      },
      timeout_ms);
  if (!ready) {
    *result = "virtual controller " + std::to_string(request.instance) +
              " not ready after " + std::to_string(timeout_ms) +
              " ms: " + last_error;
    return false;
  }
  *result = Narrow(path);
  return true;
}

// Sends reports in order and stops at the first one the driver refuses. Earlier reports have
// already been delivered by then, and the error gives the failed one's 1-based number. The
// interval sleep precedes every report but the first, and each stamp is taken after that sleep. On
// success the result reads "qpc=T1<separator>qpc=T2...".
bool FeedReports(unsigned long instance, const std::vector<Bytes>& reports,
                 DWORD interval_ms, const std::string& separator,
                 std::string* result) {
  ControlClient control;
  if (!control.Open(result)) return false;
  std::string stamps;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    if (i > 0 && interval_ms > 0) Sleep(interval_ms);
    const std::string stamp = Qpc();
    std::string error;
    if (!control.Feed(instance, reports[i], kBusyTimeoutMs, &error)) {
      *result = "report " + std::to_string(i + 1) + " of " +
                std::to_string(reports.size()) + ": " + error;
      return false;
    }
    if (i > 0) stamps += separator;
    stamps += "qpc=" + stamp;
  }
  *result = stamps;
  return true;
}

// The hex report arguments from `first` on.
bool ParseReportArguments(const std::vector<std::string>& positional,
                          std::size_t first, std::vector<Bytes>* reports,
                          std::string* result) {
  for (std::size_t i = first; i < positional.size(); ++i) {
    Bytes report;
    std::string error;
    // An argument with no hex digits parses without error but yields no bytes, so it is refused as
    // "no bytes". The report number counts from 1 at `first`.
    if (!ParseHexBytes(positional[i], &report, &error) || report.empty()) {
      *result = "report " + std::to_string(i + 1 - first) + ": " +
                (error.empty() ? std::string("no bytes") : error);
      return false;
    }
    reports->push_back(std::move(report));
  }
  return true;
}

bool Feed(const std::vector<std::string>& args, const std::string& separator,
          std::string* result) {
  Arguments parsed;
  // No options are accepted, so any "--name" argument is an error. Reports go out back to back
  // with no interval.
  if (!SplitArguments(args, {}, &parsed, result)) return false;
  if (parsed.positional.size() < 2) {
    *result = "feed takes an instance and at least one report";
    return false;
  }
  unsigned long instance = 0;
  if (!ParseInstance(parsed.positional[0], &instance, result)) return false;
  std::vector<Bytes> reports;
  if (!ParseReportArguments(parsed.positional, 1, &reports, result)) {
    return false;
  }
  return FeedReports(instance, reports, 0, separator, result);
}

bool FeedLater(const std::vector<std::string>& args, std::string* result) {
  Arguments parsed;
  if (!SplitArguments(args, {}, &parsed, result)) return false;
  if (parsed.positional.size() < 4) {
    *result =
        "feed-later takes an instance, a delay, an interval and at least one "
        "report";
    return false;
  }
  unsigned long instance = 0;
  unsigned long delay_ms = 0;
  unsigned long interval_ms = 0;
  if (!ParseInstance(parsed.positional[0], &instance, result)) return false;
  // Delay and interval share the kMaxScheduleDelayMs bound and one error message.
  if (!ParseNumber(parsed.positional[1], 10, kMaxScheduleDelayMs, &delay_ms) ||
      !ParseNumber(parsed.positional[2], 10, kMaxScheduleDelayMs,
                   &interval_ms)) {
    *result = "delay and interval must be 0.." +
              std::to_string(kMaxScheduleDelayMs) + " ms";
    return false;
  }
  std::vector<Bytes> reports;
  if (!ParseReportArguments(parsed.positional, 3, &reports, result)) {
    return false;
  }
  // All reports go to the driver in one request, and the command returns once that request is
  // accepted. The driver does the timing; list shows its scheduled_feed_failures count.
  ControlClient control;
  if (!control.Open(result) ||
      !control.FeedLater(instance, reports, delay_ms, interval_ms, result)) {
    return false;
  }
  *result = "scheduled " + std::to_string(reports.size());
  return true;
}

bool FeedFile(const std::vector<std::string>& args,
              const std::string& separator, std::string* result) {
  Arguments parsed;
  DWORD interval_ms = 0;
  unsigned long instance = 0;
  std::string text;
  std::vector<Bytes> reports;
  // --interval-ms goes through ParseTimeout, so it allows 0..3600000 ms and defaults to 0.
  if (!SplitArguments(args, {"interval-ms"}, &parsed, result) ||
      !ExpectPositional(parsed, 2, "feed-file", result) ||
      !ParseInstance(parsed.positional[0], &instance, result) ||
      !ParseTimeout(parsed, "interval-ms", 0, &interval_ms, result) ||
      !ReadTextFile(parsed.positional[1], &text, result)) {
    return false;
  }
  if (!ParseReportLines(text, &reports, result)) {
    *result = parsed.positional[1] + ": " + *result;
    return false;
  }
  return FeedReports(instance, reports, interval_ms, separator, result);
}

bool Unplug(const std::vector<std::string>& args, std::string* result) {
  Arguments parsed;
  unsigned long instance = 0;
  DWORD timeout_ms = 0;
  if (!SplitArguments(args, {"timeout-ms"}, &parsed, result) ||
      !ExpectPositional(parsed, 1, "unplug", result) ||
      !ParseInstance(parsed.positional[0], &instance, result) ||
      !ParseTimeout(parsed, "timeout-ms", kDefaultRemoveTimeoutMs, &timeout_ms,
                    result)) {
    return false;
  }
  int removed = 0;
  if (!RemoveInstance(instance, timeout_ms, &removed, result)) return false;
  // RemoveInstance treats "nothing registered" as success, so unplug turns it into an error here.
  if (removed == 0) {
    *result =
        "virtual controller " + std::to_string(instance) + " is not plugged in";
    return false;
  }
  *result = "removed " + std::to_string(instance);
  return true;
}

// Sets the named event so every device holding a product-string request lets it go. Plug resets
// the event before the next delayed device.
bool ReleaseProducts(std::string* result) {
  if (!SetNamedEvent(kReleaseProductsUserName, true, result)) return false;
  *result = "released";
  return true;
}

// Answers held=1 or held=0 from the driver's held-request event.
bool ProductHeld(std::string* result) {
  bool held = false;
  if (!IsNamedEventSet(kProductHeldUserName, &held, result)) return false;
  *result = held ? "held=1" : "held=0";
  return true;
}

// Driver state comes first, but only if the control device opens; otherwise a single "driver not
// loaded" line takes its place. Registrations and service states are listed either way. A failing
// List call on an open driver aborts the whole command.
bool List(const std::string& separator, std::string* result) {
  std::vector<std::string> lines;
  ControlClient control;
  std::string error;
  if (control.Open(&error)) {
    DeviceList list = {};
    if (!control.List(&list, result)) return false;
    lines.push_back("scheduled_feed_failures=" +
                    std::to_string(list.scheduled_feed_failures));
    for (unsigned long i = 0; i < list.listed; ++i) {
      const DeviceState& state = list.devices[i];
      char line[200];
      // snprintf cuts the line short rather than writing past the buffer if the numbers run long.
      std::snprintf(line, sizeof(line),
                    "served instance=%lu vid=%04x pid=%04x reading=%d "
                    "read_pending=%d read_buffer=%lu queued=%lu "
                    "delivered=%lu dropped=%lu product_requests=%lu",
                    state.instance, state.vendor_id, state.product_id,
                    (state.flags & kStateReading) != 0 ? 1 : 0,
                    (state.flags & kStateReadPending) != 0 ? 1 : 0,
                    state.read_buffer_length, state.queued_reports,
                    state.delivered_reports, state.dropped_reports,
                    state.product_requests);
      lines.push_back(line);
    }
  } else {
    lines.push_back("driver not loaded");
  }
  std::vector<OwnedDevice> devices;
  if (!ListOwnedDevices(&devices, result)) return false;
  // Registrations without a readable instance number are shown as incomplete rather than skipped,
  // so leftovers stay visible.
  for (const OwnedDevice& device : devices) {
    lines.push_back("registered " + Narrow(device.instance_id) +
                    (device.has_instance
                         ? " instance=" + std::to_string(device.instance)
                         : std::string(" (incomplete)")));
  }
  lines.push_back(std::string("service ") +
                  (DriverServiceExists(kServiceName) ? "installed" : "absent"));
  lines.push_back(
      std::string("xinput-bus ") +
      (DriverServiceExists(kXinputBusServiceName) ? "installed" : "absent"));
  // Lines are joined with the caller's separator, with none after the last.
  result->clear();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) *result += separator;
    *result += lines[i];
  }
  return true;
}

bool Cleanup(const std::vector<std::string>& args, std::string* result) {
  Arguments parsed;
  DWORD timeout_ms = 0;
  if (!SplitArguments(args, {"timeout-ms"}, &parsed, result) ||
      !ExpectPositional(parsed, 0, "cleanup", result) ||
      !ParseTimeout(parsed, "timeout-ms", kDefaultRemoveTimeoutMs, &timeout_ms,
                    result)) {
    return false;
  }
  // Removes every owned registration, including incomplete ones, unlike RemoveInstance.
  std::vector<OwnedDevice> devices;
  if (!ListOwnedDevices(&devices, result)) return false;
  for (const OwnedDevice& device : devices) {
    // The first failed removal aborts, leaving the rest registered and both services installed.
    if (!RemoveRootDevice(device.instance_id, result)) return false;
  }
  // A driver built from other sources answers the list differently; stopping
  // the service unloads it all the same, so only a driver that answers is
  // waited for.
  const bool drained = WaitUntil(
      [] {
        ControlClient control;
        std::string error;
        DeviceList list = {};
        return !control.Open(&error) || !control.List(&list, &error) ||
               list.total == 0;
      },
      timeout_ms);
  if (!drained) {
    *result = "devices were removed but the driver still serves some";
    return false;
  }
  // The bus goes first: its pads live in the minidriver's table.
  if (!RemoveDriverService(kXinputBusServiceName, result) ||
      !RemoveDriverService(kServiceName, result)) {
    return false;
  }
  *result = "removed " + std::to_string(devices.size()) +
            " device(s) and the driver services";
  return true;
}

}  // namespace

// Each handler receives the whole vector, and SplitArguments skips index 0. Only feed, feed-file
// and list use the separator. Each handler leaves its output or error in *result, and the return
// value says which one it is.
bool RunCommand(const std::vector<std::string>& args,
                const std::string& separator, std::string* result) {
  if (args.empty()) {
    *result = "no command";
    return false;
  }
  const std::string& command = args[0];
  if (command == "plug") return Plug(args, result);
  if (command == "feed") return Feed(args, separator, result);
  if (command == "feed-file") return FeedFile(args, separator, result);
  if (command == "feed-later") return FeedLater(args, result);
  if (command == "unplug") return Unplug(args, result);
  if (command == "list") return List(separator, result);
  if (command == "release-products") return ReleaseProducts(result);
  if (command == "product-held") return ProductHeld(result);
  if (command == "cleanup") return Cleanup(args, result);
  *result = "unknown command \"" + command + "\"";
  return false;
}

}  // namespace vhid
