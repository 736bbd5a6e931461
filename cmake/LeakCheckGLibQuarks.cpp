// Built into every executable of the sanitizer build (Sanitize.cmake).
//
// GLib keeps its quark strings in one array; when the table outgrows it, GLib moves to a larger
// array and drops the old one without freeing it, since its readers take no lock. The first array
// is allocated by GLib's constructor, whose frames carry no names in the system's stripped library,
// so no suppression can name it without also covering every allocation made through GLib (every
// GObject of ours among them). Before main, while that array is still GLib's, this finds it by what
// it holds and tells the leak checker to pass over that one block; any other leak is still reported.
#include <sanitizer/lsan_interface.h>

#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <cstring>

// The allocator's own answers about a pointer (declared in LLVM's allocator_interface.h, which GCC
// does not ship; its runtime exports them all the same).
extern "C" int __sanitizer_get_ownership(const volatile void *pointer);
extern "C" size_t __sanitizer_get_allocated_size(const volatile void *pointer);

namespace {

using QuarkFromStaticString = unsigned (*)(const char *);

// GLib 2.74's block of quark slots: the first array holds exactly this many.
constexpr size_t firstTableSlots = 2048;
const char probeName[] = "quavermill-leak-check-probe";

struct Search
{
    unsigned probeQuark;
    const void *table = nullptr;
};

// Whether a word of GLib's data is the first quark table: a heap block of the first table's size
// whose slot 0 is empty and whose slot for the probe holds the probe's own text.
bool isFirstTable(const void *candidate, unsigned probeQuark)
{
    if (!candidate || !__sanitizer_get_ownership(candidate)
        || __sanitizer_get_allocated_size(candidate) != firstTableSlots * sizeof(char *) || probeQuark >= firstTableSlots)
        return false;
    const auto *slots = static_cast<const char *const *>(candidate);
    return slots[0] == nullptr && slots[probeQuark] == probeName;
}

// Looks through the writable segments of GLib, where it keeps the table's address.
int searchGLib(dl_phdr_info *info, size_t, void *data)
{
    if (!info->dlpi_name || !std::strstr(info->dlpi_name, "/libglib-2.0.so"))
        return 0;
    auto *search = static_cast<Search *>(data);
    for (int i = 0; i < info->dlpi_phnum && !search->table; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_W))
            continue;
        const auto *words = reinterpret_cast<const void *const *>(info->dlpi_addr + segment.p_vaddr);
        for (size_t k = 0; k < segment.p_memsz / sizeof(void *); ++k) {
            if (isFirstTable(words[k], search->probeQuark)) {
                search->table = words[k];
                break;
            }
        }
    }
    return 1;
}

// Runs after the constructors of the libraries the executable loads, GLib's among them.
__attribute__((constructor)) void passOverGLibsFirstQuarkTable()
{
    const auto quarkFromStaticString
        = reinterpret_cast<QuarkFromStaticString>(dlsym(RTLD_DEFAULT, "g_quark_from_static_string"));
    if (!quarkFromStaticString)
        return; // no GLib in this process
    Search search{quarkFromStaticString(probeName)};
    dl_iterate_phdr(searchGLib, &search);
    if (search.table)
        __lsan_ignore_object(search.table);
}

} // namespace
