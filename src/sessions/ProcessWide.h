#pragma once
// Process-wide objects that own sockets or timers: created on the first call and freed before the
// application object goes (a Qt post routine), since their timers and connections need it.

#include <QCoreApplication>
#include <memory>

namespace varnok::sessions {

template <class T>
T& ProcessWide() {
    static std::unique_ptr<T> instance;
    if (!instance) {
        instance = std::make_unique<T>();
        if (QCoreApplication::instance()) qAddPostRoutine([] { instance.reset(); });
    }
    return *instance;
}

}  // namespace varnok::sessions
