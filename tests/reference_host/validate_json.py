#!/usr/bin/env python3
"""Validates JSON files against a schema: validate_json.py SCHEMA FILE...

The suite checks the designs against the design schema and the JSON reports
that the tests write against the report schema."""
import json
import sys

import jsonschema


def main(schema_path, paths):
    with open(schema_path, encoding="utf-8") as schema_file:
        schema = json.load(schema_file)
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    validator = validator_class(schema)
    failed = False
    for path in paths:
        with open(path, encoding="utf-8") as document_file:
            document = json.load(document_file)
        for error in sorted(validator.iter_errors(document), key=lambda e: list(e.path)):
            pointer = "".join("/" + str(step) for step in error.path)
            print(f"{path}: {pointer or '(document)'}: {error.message}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2:]))
