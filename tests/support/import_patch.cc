/*
 * Redirects one imported function by rewriting its import address table entry in the running
 * executable's own image. FindSlot walks the PE headers to that module's import descriptors and
 * matches the named import. The constructor saves the old pointer and writes the replacement, and
 * the destructor writes the old pointer back.
 */
#include "tests/support/import_patch.h"

#include <windows.h>

#include <cstring>

namespace {

// The table may sit in read-only pages, so the slot is made writable for this one write and its
// previous protection is then restored.
void WriteSlot(void** slot, void* value) {
  DWORD old_protection = 0;
  ::VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &old_protection);
  *slot = value;
  ::VirtualProtect(slot, sizeof(*slot), old_protection, &old_protection);
}

// The import address table entry through which the executable calls
// `function` of `dll`, found by name in the import name table.
void** FindSlot(const char* dll, const char* function) {
  // The null module handle gives the executable's base, so DLL import tables are never searched.
  auto* base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  // A zero RVA means the image has no import directory.
  if (imports.VirtualAddress == 0) return nullptr;

  for (auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(
           base + imports.VirtualAddress);
       descriptor->Name != 0; ++descriptor) {
    // DLL names are compared ignoring case, since import tables vary in case.
    if (_stricmp(reinterpret_cast<const char*>(base + descriptor->Name), dll) !=
        0) {
      continue;
    }
    // The name table and address table run in parallel, so the same index in each refers to the
    // same import.
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(
        base + descriptor->OriginalFirstThunk);
    auto* addresses =
        reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
      // Imports by ordinal carry no name and cannot match.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(
          base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) ==
          0) {
        return reinterpret_cast<void**>(&addresses->u1.Function);
      }
    }
  }
  return nullptr;
}

}  // namespace

ImportPatch::ImportPatch(const char* dll, const char* function,
                         void* replacement)
    : slot_(FindSlot(dll, function)) {
  // When no slot is found nothing is written, and the destructor does nothing.
  if (slot_ == nullptr) return;
  original_ = *slot_;
  WriteSlot(slot_, replacement);
}

ImportPatch::~ImportPatch() {
  if (slot_ != nullptr) WriteSlot(slot_, original_);
}
