#include "convert/frame_converter.h"

#include "convert/event_encoder.h"
#include "convert/parameter_extractor.h"
#include "convert/period_calculator.h"

namespace convrt {

void FrameConverter::step(ConverterState& state, ByteWriter& output) {
  ParameterExtractor::extract(state);
  PeriodCalculator::compute_periods(state);
  EventEncoder::encode(state, output);
}

}  // namespace convrt
