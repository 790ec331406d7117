#pragma once
// The main window as the features above it see it when all they have is a widget of it: they
// reach it through this interface, never through the window's class.
#include <string>

namespace qeldesk {

class TWindowPort {
public:
    // The folder listed, ending in "/"; empty before the first listing.
    virtual std::string CurrentFolder() const = 0;

protected:
    ~TWindowPort() = default;
};

}  // namespace qeldesk
