#!/usr/bin/python3
"""Reads the first worksheet of a spreadsheet file with a reader that owes
nothing to the program and prints what it found as JSON on standard output.

    sheet_reader.py xls FILE    legacy stream, with xlrd (texts in Windows-1252)
    sheet_reader.py xlsx FILE   Office Open XML, with openpyxl

xls:  {"biff": N, "rows": N, "columns": N, "cells": [[text...]...], "types": [[name...]...]}
xlsx: {"title": S, "freeze": S, "widths": [N...], "heights": [N or null...],
      "cells": [[{"type", "value", "bold", "wrap", "format"}...]...]}; a cell's type is
      "empty", "text", "number", "date", "datetime" or "time"; dates and times are
      given in ISO form; a row's height is null when the file sets none.
"""
import datetime
import json
import sys


def read_xls(path):
    import xlrd

    book = xlrd.open_workbook(path, encoding_override="cp1252")
    sheet = book.sheet_by_index(0)
    rows = range(sheet.nrows)
    cols = range(sheet.ncols)
    return {
        "biff": book.biff_version,
        "rows": sheet.nrows,
        "columns": sheet.ncols,
        "cells": [[sheet.cell_value(r, c) for c in cols] for r in rows],
        "types": [[xlrd.sheet.ctype_text.get(sheet.cell_type(r, c), "?") for c in cols] for r in rows],
    }


def cell_json(cell):
    value = cell.value
    if value is None:
        kind = "empty"
    elif isinstance(value, datetime.datetime):
        kind = "date" if value.time() == datetime.time(0) and "h" not in cell.number_format else "datetime"
        value = value.isoformat()
    elif isinstance(value, datetime.time):
        kind = "time"
        value = value.isoformat()
    elif isinstance(value, bool):
        kind = "text"
        value = str(value)
    elif isinstance(value, (int, float)):
        kind = "number"
    else:
        kind = "text"
        value = str(value)
    return {
        "type": kind,
        "value": value,
        "bold": bool(cell.font.b),
        "wrap": bool(cell.alignment.wrap_text),
        "format": cell.number_format,
    }


def read_xlsx(path):
    import openpyxl
    from openpyxl.utils import get_column_letter

    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    return {
        "title": sheet.title,
        "freeze": sheet.freeze_panes or "",
        "widths": [sheet.column_dimensions[get_column_letter(c)].width for c in range(1, sheet.max_column + 1)],
        "heights": [sheet.row_dimensions[r].height for r in range(1, sheet.max_row + 1)],
        "cells": [[cell_json(cell) for cell in row] for row in sheet.iter_rows()],
    }


def main():
    kind, path = sys.argv[1], sys.argv[2]
    data = read_xls(path) if kind == "xls" else read_xlsx(path)
    json.dump(data, sys.stdout, ensure_ascii=True)


if __name__ == "__main__":
    main()
