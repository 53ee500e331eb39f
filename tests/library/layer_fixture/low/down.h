// A low layer that reaches up: the layer check must refuse it.
#pragma once
#include "high/up.h"
