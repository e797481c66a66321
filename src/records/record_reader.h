#pragma once
// Shot records of any format this program reads, told apart by their first
// bytes (SEG-2 begins with 55 3A or 3A 55; anything else is taken for
// SEG-Y). A SEG-2 file is one gather; a SEG-Y file may hold many, which are
// handed over one at a time, so that memory holds one gather, never the
// whole file.
//
// Throws what the readers throw: RecordFormatError, InputOutputError.

#include <functional>
#include <string>

#include "records/record_options.h"
#include "records/shot_record.h"

namespace stratovel {

// Calls onGather with each gather of the file in file order.
void ForEachGather(const std::string& path, const RecordReadOptions& options,
                   const std::function<void(ShotGather&)>& onGather);

}  // namespace stratovel
