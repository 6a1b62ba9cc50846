/*
 * Loads the HID parser driver into this process and uses its HidP_GetCollectionDescription to turn
 * a report descriptor into preparsed data, as the class driver does for a connected device.
 * BuildGamepadCollection loads the driver once, parses the whole descriptor, and when
 * SplitTopLevelCollections yields more than one piece parses each piece alone, keeping the first
 * game-pad or joystick collection found. hid.dll's HidP_GetCaps then reads the input report length
 * from the kept bytes. Each successful parse's description is released through the driver's own
 * free function once the preparsed bytes are copied out.
 */
#include "tools/replay/hid_collection.h"

#include <cstdio>

#include "tools/replay/descriptor_cut.h"

namespace replay {
namespace {

// The descriptor-parsing entry points of hidparse.sys, declared as the
// driver kit's hidpddi.h lays them out; mingw ships no such header.
struct HidpCollectionDesc {
  USAGE UsagePage;
  USAGE Usage;
  UCHAR CollectionNumber;
  // Never read here, but it keeps InputLength and the fields after it at the places the driver
  // writes them.
  UCHAR Reserved[15];
  USHORT InputLength;
  USHORT OutputLength;
  USHORT FeatureLength;
  USHORT PreparsedDataLength;
  PHIDP_PREPARSED_DATA PreparsedData;
};
struct HidpReportIds {
  UCHAR ReportID;
  UCHAR CollectionNumber;
  USHORT InputLength;
  USHORT OutputLength;
  USHORT FeatureLength;
};
struct HidpGetColDescDbg {
  ULONG BreakOffset;
  ULONG ErrorCode;
  ULONG Args[6];
};
struct HidpDeviceDesc {
  HidpCollectionDesc* CollectionDesc;
  ULONG CollectionDescLength;
  HidpReportIds* ReportIDs;
  ULONG ReportIDsLength;
  // ParseAndTake reports its ErrorCode and BreakOffset when a parse fails.
  HidpGetColDescDbg Dbg;
};
using GetCollectionDescriptionFn = NTSTATUS(WINAPI*)(const UCHAR*, ULONG, int,
                                                     HidpDeviceDesc*);
using FreeCollectionDescriptionFn = void(WINAPI*)(HidpDeviceDesc*);

// The HID class driver allocates collection descriptions from this pool.
constexpr int kNonPagedPool = 0;

// LoadParser fills both pointers or reports failure; ParseAndTake calls both.
struct Parser {
  GetCollectionDescriptionFn get = nullptr;
  FreeCollectionDescriptionFn free = nullptr;
};

// hidparse.sys imports only ntoskrnl.exe, which Wine also offers as a DLL,
// so the driver loads into a user process like a library.
bool LoadParser(Parser* parser, std::string* error) {
  wchar_t system[MAX_PATH];
  // A result of MAX_PATH or more is the size the path would need, so nothing usable is in the
  // buffer.
  UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    *error = "cannot find the system folder";
    return false;
  }
  std::wstring path = std::wstring(system, length) + L"\\drivers\\hidparse.sys";
  // Loaded before the driver so that its import resolves; neither module is ever freed, so the
  // function pointers stay valid for the rest of the process.
  if (LoadLibraryW(L"ntoskrnl.exe") == nullptr) {
    *error = "cannot load ntoskrnl.exe (error " +
             std::to_string(GetLastError()) +
             "); the replay tool runs under Wine, whose HID parser driver "
             "loads as a library";
    return false;
  }
  HMODULE module = LoadLibraryW(path.c_str());
  if (module == nullptr) {
    *error = "cannot load hidparse.sys (error " +
             std::to_string(GetLastError()) + ")";
    return false;
  }
  parser->get =
      reinterpret_cast<GetCollectionDescriptionFn>(reinterpret_cast<void*>(
          GetProcAddress(module, "HidP_GetCollectionDescription")));
  parser->free =
      reinterpret_cast<FreeCollectionDescriptionFn>(reinterpret_cast<void*>(
          GetProcAddress(module, "HidP_FreeCollectionDescription")));
  if (parser->get == nullptr || parser->free == nullptr) {
    *error = "hidparse.sys lacks HidP_GetCollectionDescription";
    return false;
  }
  return true;
}

std::string Hex32(unsigned long value) {
  char text[16];
  // Eight hex digits with leading zeros, e.g. 5 prints as 0x00000005.
  std::snprintf(text, sizeof text, "0x%08lx", value);
  return text;
}

bool IsGamepadOrJoystick(const HidpCollectionDesc& desc) {
  // Usage page 1 is Generic Desktop; usage 5 is a game pad, 4 a joystick.
  return desc.UsagePage == 1 && (desc.Usage == 5 || desc.Usage == 4);
}

// Parses `descriptor`; on success copies out its first game-pad or joystick
// collection, if it has one, and sets `found`.
bool ParseAndTake(const Parser& parser, const std::vector<BYTE>& descriptor,
                  GamepadCollection* collection, bool* found,
                  std::string* error) {
  // Zeroed so that a Dbg field the driver leaves unset prints as 0.
  HidpDeviceDesc desc = {};
  NTSTATUS status =
      parser.get(descriptor.data(), static_cast<ULONG>(descriptor.size()),
                 kNonPagedPool, &desc);
  if (status != HIDP_STATUS_SUCCESS) {
    *error = "the HID parser rejects the descriptor (status " +
             Hex32(static_cast<unsigned long>(status)) + ", error code " +
             Hex32(desc.Dbg.ErrorCode) + " at byte " +
             std::to_string(desc.Dbg.BreakOffset) + ")";
    return false;
  }
  *found = false;
  for (ULONG i = 0; i < desc.CollectionDescLength; ++i) {
    const HidpCollectionDesc& c = desc.CollectionDesc[i];
    // The first collection that matches and has preparsed data wins; later ones are not looked at.
    if (!IsGamepadOrJoystick(c) || c.PreparsedData == nullptr) continue;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(c.PreparsedData);
    collection->usage = c.Usage;
    // Copied out before free below releases the description.
    collection->preparsed_data.assign(bytes, bytes + c.PreparsedDataLength);
    *found = true;
    break;
  }
  parser.free(&desc);
  return true;
}

}  // namespace

BuildResult BuildGamepadCollection(const std::vector<BYTE>& descriptor,
                                   GamepadCollection* collection,
                                   std::string* error) {
  // Function-local statics: the driver loads on the first call only, and a failed load is
  // remembered and reported with the same message to every later caller.
  static Parser parser;
  static std::string load_error;
  static const bool loaded = LoadParser(&parser, &load_error);
  if (!loaded) {
    *error = load_error;
    return BuildResult::kNoParser;
  }

  // The whole descriptor first: a parser that rejects it rejects the
  // device, however its collections would fare alone.
  bool found = false;
  if (!ParseAndTake(parser, descriptor, collection, &found, error)) {
    return BuildResult::kBadDescriptor;
  }
  std::vector<std::vector<BYTE>> pieces = SplitTopLevelCollections(descriptor);
  if (pieces.size() > 1) {
    // Reset so that only a piece can supply the collection; a piece the parser rejects is passed
    // over with its error dropped.
    found = false;
    for (const std::vector<BYTE>& piece : pieces) {
      std::string piece_error;
      if (ParseAndTake(parser, piece, collection, &found, &piece_error) &&
          found) {
        break;
      }
    }
  }
  if (!found) {
    *error =
        "the descriptor has no game-pad (page 1 usage 5) or joystick "
        "(page 1 usage 4) top-level collection";
    return BuildResult::kBadDescriptor;
  }

  HIDP_CAPS caps = {};
  PHIDP_PREPARSED_DATA preparsed =
      reinterpret_cast<PHIDP_PREPARSED_DATA>(collection->preparsed_data.data());
  // HidP_GetCaps reads the copied bytes in place, so the vector must stay unchanged during this
  // call.
  if (HidP_GetCaps(preparsed, &caps) != HIDP_STATUS_SUCCESS) {
    *error = "hid.dll cannot read the preparsed data of the collection";
    return BuildResult::kBadDescriptor;
  }
  if (caps.InputReportByteLength == 0) {
    *error = "the game-pad or joystick collection has no input report";
    return BuildResult::kBadDescriptor;
  }
  // The report ID byte is included: reports of 8 bytes without report IDs give 9.
  collection->input_report_length = caps.InputReportByteLength;
  return BuildResult::kOk;
}

}  // namespace replay
