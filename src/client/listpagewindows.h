#pragma once

#include "client/listpagerequest.h"

namespace farbidder::app {

// Where the main window's list menu opens its pages.
class IListPageWindows {
public:
    virtual ~IListPageWindows() = default;
    // False when no window can be made for it.
    virtual bool Open(const TListPageRequest& request) = 0;
};

} // namespace farbidder::app
