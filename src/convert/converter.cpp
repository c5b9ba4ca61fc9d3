/*
 * Names the documents first, because the conversion opens files by those names.
 */
#include "convert/converter.hpp"

#include "frame/program.hpp"

namespace korvel::convert {

void run_converter() {
    ConverterState state;
    name_documents(state);
    convert_document(state);
}

}  // namespace korvel::convert
