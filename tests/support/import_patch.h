// Redirects one imported function of the test program to a replacement for
// the life of the object, so that a test can see the calls that the code
// under test makes to Windows (and answer some of them itself).
//
// Only calls made from the test executable's own code go through its import
// table; DLLs keep calling the real function.
#ifndef TESTS_SUPPORT_IMPORT_PATCH_H_
#define TESTS_SUPPORT_IMPORT_PATCH_H_

class ImportPatch {
 public:
  // `dll` as the import table names it, case ignored ("user32.dll").
  ImportPatch(const char* dll, const char* function, void* replacement);
  ~ImportPatch();

  ImportPatch(const ImportPatch&) = delete;
  ImportPatch& operator=(const ImportPatch&) = delete;

  // False when the executable does not import the function.
  bool installed() const { return slot_ != nullptr; }

  // The function as it was before the patch, for forwarding calls.
  template <typename Function>
  Function original() const {
    return reinterpret_cast<Function>(original_);
  }

 private:
  void** slot_ = nullptr;
  void* original_ = nullptr;
};

#endif  // TESTS_SUPPORT_IMPORT_PATCH_H_
