#!/usr/bin/env python3
"""Validates JSON files against a schema: validate_json.py SCHEMA FILE...

The suite checks the designs against the design schema and the JSON reports
that the tests write against the report schema."""
import json
import os
import sys

import jsonschema


# The JSON report's schema, which the tests that write reports check them
# against.
REPORT_SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                             "reference_host", "report", "report.schema.json")


def problems(schema_path, document):
    """What in `document` the schema at `schema_path` refuses, one text each."""
    with open(schema_path, encoding="utf-8") as schema_file:
        schema = json.load(schema_file)
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    validator = validator_class(schema)
    return [f"{''.join('/' + str(step) for step in error.path) or '(document)'}: {error.message}"
            for error in sorted(validator.iter_errors(document), key=lambda e: list(e.path))]


def report_refusal(report):
    """Why a test fails a JSON report that its schema refuses; None if it follows it."""
    refused = problems(REPORT_SCHEMA, report)
    if not refused:
        return None
    return "the JSON report does not follow its schema: " + "; ".join(refused[:5])


def main(schema_path, paths):
    failed = False
    for path in paths:
        with open(path, encoding="utf-8") as document_file:
            document = json.load(document_file)
        for problem in problems(schema_path, document):
            print(f"{path}: {problem}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2:]))
