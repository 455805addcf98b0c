// The headers that nearly every unit parses, compiled once per target (clang builds only: there parsing
// them is over half of a unit's compile time). Each group is taken only where the target links its library.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#if __has_include(<QObject>)
#include <QByteArray>
#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QTimer>
#endif

#if __has_include(<QWidget>)
#include <QApplication>
#include <QWidget>
#endif

#if __has_include(<QTest>)
#include <QTest>
#endif

// GoogleTest's users are told apart by the definition its CMake target adds.
#ifdef GTEST_HAS_PTHREAD
#include <gtest/gtest.h>
#endif
