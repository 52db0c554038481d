#pragma once
// The viewer's sound manager lives with the navigation that plays the path's sounds.
#include "viewer/navigation/SoundManager.h"
