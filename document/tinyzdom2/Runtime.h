#pragma once
// Everything the generated model stands on.

#include "document/tinyzdom2/FieldInfo.h"
#include "document/tinyzdom2/Kinds.h"
#include "document/tinyzdom2/OpenEnum.h"
#include "document/tinyzdom2/Sum.h"
#include "document/tinyzdom2/Values.h"
