// Force-included by scripts/msvc-check.sh only: what mingw-w64's headers lack
// when a compiler in MSVC mode reads them (_MSC_VER defined). Nothing here is
// part of any build.

// _mingw.h gives __declspec a meaning (and defines __MINGW_IMPORT, which
// time.h names) only where __declspec is a macro, as GCC has it.
#define __declspec __declspec

// Their interfaces carry no uuid, while shobjidl.h's inline library helpers
// take __uuidof of these two (the Windows SDK gives every interface its uuid).
struct __declspec(uuid("43826d1e-e718-42ee-bc55-a1e261c37bfe")) IShellItem;
struct __declspec(uuid("11a66efa-382e-451a-9234-1e0e12ef3085")) IShellLibrary;
