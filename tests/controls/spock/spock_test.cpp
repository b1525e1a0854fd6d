#include <gtest/gtest.h>
#include "QtTestApp.h"
