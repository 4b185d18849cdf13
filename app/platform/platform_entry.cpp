// The entry of the qingluan-platform module, resolved by name when the platform window first opens.

#include "app/platform/platform_window.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT ql::app::PlatformView*
qlCreatePlatformWindow(int interfaceVersion, const ql::app::NavigationGuard* guard) {
    if (interfaceVersion != ql::app::kPlatformInterface || !guard)
        return nullptr;
    return new ql::app::PlatformWindow(*guard);
}

static_assert(std::is_same_v<decltype(&qlCreatePlatformWindow), ql::app::CreatePlatformWindow>,
              "the entry's signature is the one the program resolves");
