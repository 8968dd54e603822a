[taggedFormat]
formatTitle=Reader for "Medline export
auTag=FAU
journalTag=JT
