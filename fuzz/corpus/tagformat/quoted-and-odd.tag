[taggedTextFormat]
auTag=" A1 "
dataSeparator=" - "
neglectSpace=99999999999
authorInOneLine=yes
formatTitle=a,b,c
removeInUID=@ByteArray(ISBN)
