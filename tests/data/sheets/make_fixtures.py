#!/usr/bin/python3
# Writes the spreadsheet fixtures of the sheet tests. books.xlsx is written by openpyxl
# (python3-openpyxl), books.xls by xlwt (python3-xlwt): workbooks of other programs than
# ours. handmade.xlsx is put together with zipfile to hold what openpyxl does not write:
# shared strings with rich text runs and a phonetic guide, a first sheet that is not
# sheet1.xml, a formula with its cached value, a boolean and the 1904 date system.
# Run it from this folder; the files it writes are committed.
import datetime
import zipfile

import openpyxl
import xlwt

HEADER = ["ID", "书籍编号", "书籍名称", "标准ISBN", "书籍价格", "入库时间", "作者信息", "备注信息", "不是字段"]
ROWS = [
    [1, "B0001", "红楼梦", 9787302123456, 12.0, datetime.date(2024, 3, 5), "曹雪芹", 0.1 + 1e-17, "x"],
    [2, "B0002", "三国演义", "7-302-12345-6", 25.5, datetime.date(2023, 12, 31), "罗贯中", 1e20, "y"],
    [3, None, "水浒传", 9787020008735, 30, None, "施耐庵", 123456789012345678, None],
]


def write_xlsx(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.append(HEADER)
    for row in ROWS:
        ws.append(row)
    for r in range(2, 5):
        ws.cell(row=r, column=6).number_format = "yyyy-mm-dd"
    wb.save(path)


def write_xls(path):
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Sheet1")
    date_style = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    for c, name in enumerate(HEADER):
        ws.write(0, c, name)
    for r, row in enumerate(ROWS, start=1):
        for c, value in enumerate(row):
            if value is None:
                continue
            if isinstance(value, datetime.date):
                ws.write(r, c, value, date_style)
            else:
                ws.write(r, c, value)
    wb.save(path)


CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
<Override PartName="/xl/worksheets/data.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
</Types>"""
ROOT_RELS = """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>"""
WORKBOOK = """<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<workbookPr date1904="1"/>
<sheets><sheet name="读者" sheetId="1" r:id="rId7"/></sheets>
</workbook>"""
WORKBOOK_RELS = """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/data.xml"/>
</Relationships>"""
STYLES = """<?xml version="1.0" encoding="UTF-8"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="1"><numFmt numFmtId="180" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/></numFmts>
<cellStyleXfs count="1"><xf numFmtId="0"/></cellStyleXfs>
<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="180"/><xf numFmtId="10"/></cellXfs>
</styleSheet>"""
SHEET = """<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="inlineStr"><is><t>办证日期</t></is></c><c r="D1" t="inlineStr"><is><t>押金金额</t></is></c><c r="E1" t="inlineStr"><is><t>备注信息</t></is></c></row>
<row r="2"><c r="A2" t="inlineStr"><is><t> R001 </t></is></c><c r="B2" t="inlineStr"><is><t>张三</t></is></c><c r="C2" s="1"><v>43891</v></c><c r="D2"><f>10*2</f><v>20</v></c><c r="E2" t="b"><v>1</v></c></row>
<row r="4"><c r="A4" t="str"><f>"R"&amp;"002"</f><v>R002</v></c><c r="B4" t="inlineStr"><is><t>李四</t></is></c><c r="D4" s="2"><v>0.5</v></c><c r="F4"><v>0.30000000000000004</v></c><c r="G4"><v>1.5E-7</v></c></row>
</sheetData>
</worksheet>"""


SHARED = """<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2">
<si><t>读者编号</t></si>
<si><r><t>读者</t></r><r><rPr><b/></rPr><t>姓名</t></r><rPh sb="0" eb="2"><t>ドクシャ</t></rPh></si>
</sst>"""


def write_handmade(path):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", ROOT_RELS)
        z.writestr("xl/workbook.xml", WORKBOOK)
        z.writestr("xl/_rels/workbook.xml.rels", WORKBOOK_RELS)
        z.writestr("xl/styles.xml", STYLES)
        z.writestr("xl/sharedStrings.xml", SHARED)
        z.writestr("xl/worksheets/data.xml", SHEET)


write_xlsx("books.xlsx")
write_xls("books.xls")
write_handmade("handmade.xlsx")
