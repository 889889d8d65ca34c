/*
 * Builds a table of frames from picture flags, each frame naming the pictures that supply its top
 * and bottom fields, and returns how many frames remain. Call start(), then add_picture() with k
 * rising from 0, then finish() once, because it changes the table in place. Pairing and shifting
 * differ only in finish().
 */
#include "testing/full_table_model.h"

namespace parseqvm_tests {

ModelOperation model_operation(std::int32_t field_operation) {
  if (field_operation == 1) return ModelOperation::kCount;
  if (field_operation == 2) return ModelOperation::kShift;
  return ModelOperation::kPair;
}

void FullTableModel::start() { *this = FullTableModel(operation_); }

bool FullTableModel::add_picture(std::uint32_t k, std::uint32_t flag) {
  if (operation_ == ModelOperation::kCount) {
    count(k, flag);
  } else {
    pair(k, flag);
  }
  return true;
}

std::uint32_t FullTableModel::frames_so_far() const {
  return operation_ == ModelOperation::kCount
             ? static_cast<std::uint32_t>(frames_.size())
             : complete_;
}

// complete_ leaves out the partial frame that ends the table while a field is pending. Flags 2 3 0
// 1 give five frames: picture 1 leaves a top pending, pictures 2 and 3 each supply the missing
// bottom and open another frame, and picture 3's third field closes the last.
void FullTableModel::pair(std::uint32_t k, std::uint32_t flag) {
  const bool rff = (flag & 1u) != 0;
  const bool tff = (flag >> 1) != 0;
  if (k == 0) first_tff_ = tff;
  if (pending_ == kNone) {
    frames_.push_back({k, k});
    ++complete_;
  } else {
    if (pending_ == kTop) frames_.back().bottom = k;
    if (pending_ == kBottom) frames_.back().top = k;
    ++complete_;
    frames_.push_back({k, k});
  }
  if (!rff) return;
  const Pending third = tff ? kTop : kBottom;
  if (pending_ == kNone) {
    frames_.push_back({k, k});
    pending_ = third;
  } else if (pending_ != third) {
    // A third field of the kind already pending is dropped instead.
    ++complete_;
    pending_ = kNone;
  }
}

void FullTableModel::count(std::uint32_t k, std::uint32_t flag) {
  if ((flag & 1u) != 0) {
    ++repeat_;
  } else {
    ++plain_;
  }
  // From the start, flags 0 0 0 give two frames and 1 1 1 give four; after any correction the lead
  // must reach five.
  const long long limit = corrected_ ? 5 : 3;
  if (plain_ - repeat_ == limit) {
    plain_ = repeat_ = 0;
    corrected_ = true;
  } else {
    frames_.push_back({k, k});
  }
  if (repeat_ - plain_ == limit) {
    plain_ = repeat_ = 0;
    corrected_ = true;
    frames_.push_back({k, k});
  }
}

std::uint32_t FullTableModel::finish(std::uint32_t pictures) {
  std::uint32_t frames = frames_so_far();
  frames_.resize(frames);
  if (operation_ == ModelOperation::kShift && frames >= 2) {
    // Rising order reads each next frame before it is changed; the last keeps its own fields.
    for (std::uint32_t i = 0; i + 1 < frames; ++i) {
      if (first_tff_) {
        frames_[i].top = frames_[i + 1].top;
      } else {
        frames_[i].bottom = frames_[i + 1].bottom;
      }
    }
  }
  // With 10 pictures, trailing frames that use picture 8 or 9 are cut. Below two pictures this
  // wraps to a huge number and nothing is cut.
  const std::uint32_t threshold = pictures - 2u;
  while (frames > 0 && (frames_[frames - 1].top >= threshold ||
                        frames_[frames - 1].bottom >= threshold)) {
    --frames;
  }
  return frames;
}

ModelResult run_model(ModelOperation operation,
                      const std::vector<std::uint32_t>& flags) {
  FullTableModel model(operation);
  ModelResult result;
  model.start();
  for (std::uint32_t k = 0; k < flags.size(); ++k) {
    result.frames_before.push_back(model.frames_so_far());
    model.add_picture(k, flags[k]);
  }
  result.frame_count = model.finish(static_cast<std::uint32_t>(flags.size()));
  return result;
}

}  // namespace parseqvm_tests
