#pragma once

#include <QLatin1String>
#include <QObject>
#include <gtest/gtest.h>

namespace kor57::test {

// A component of a window, found by its object name as the user would find it by its place;
// the test fails when the window has no such component.
template <typename T> T* part(const QObject* window, const char* name) {
    T* found = window->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << "no component " << name;
    return found;
}

} // namespace kor57::test
