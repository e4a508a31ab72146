#pragma once

#include "grading/hundredths.h"
#include "kit/db/literal.h"
#include "kit/db/writes.h"

namespace gradesave {

using kit::db::Columns;
using kit::db::inList;
using kit::db::rowIdCondition;
using kit::db::RowWrites;

}  // namespace gradesave
