[taggedTextFormat]
formatTitle=default format
auTag=AU
titleTag=TI
sourceTag=SO
yearTag=DP
keywordsTag=
commentTag=AB
memoTag=
noteTag=
uidTag=
journalTag=TA
volumeTag=VI
issueTag=
pageTag=P