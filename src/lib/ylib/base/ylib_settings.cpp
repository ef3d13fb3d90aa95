/*
 * Defines the settings record; constinit refuses any default that would need run-time code.
 */
#include "base/ylib_settings.h"

constinit ylib_settings Ylib_settings{};
