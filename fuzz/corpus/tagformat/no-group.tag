[other]
auTag=ZZ
