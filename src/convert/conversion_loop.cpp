#include "convert/converter.hpp"
#include "frame/program.hpp"

namespace korvel::convert {

void convert_document(ConverterState&) { frame::end_program(); }

}  // namespace korvel::convert
