#pragma once
// The generated layer-shell header, for C++: it names an argument
// "namespace", which is a keyword here.
#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
