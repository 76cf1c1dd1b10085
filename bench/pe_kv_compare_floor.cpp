// The floor of `pe-kv-host compare`: what reading two reports costs at the
// least. It parses both files whole with simdjson, the parser that compare
// reads them with, and compares nothing.
//
//     pe_kv_compare_floor OLD.json NEW.json
//
// scripts/compare-run runs it beside compare on the same reports.
#include <cstdio>

#include <simdjson.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OLD.json NEW.json\n", argv[0]);
        return 2;
    }
    for (int at = 1; at < argc; ++at) {
        // A parser each, as compare has one for each report.
        simdjson::dom::parser parser;
        simdjson::dom::element report;
        if (const simdjson::error_code error = parser.load(argv[at]).get(report)) {
            std::fprintf(stderr, "%s: %s\n", argv[at], simdjson::error_message(error));
            return 1;
        }
        // What compare would go on with: the report is an object.
        if (!report.is_object()) {
            std::fprintf(stderr, "%s: not an object\n", argv[at]);
            return 1;
        }
    }
    return 0;
}
