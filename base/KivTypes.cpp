#include "KivTypes.h"
