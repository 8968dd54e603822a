[taggedTextFormat]
dataSeparator=(a|aa)+$
titleTag=\xe9\x0
commentTag=@Variant(\0\0\0\x7f\0\0\0\x6)
