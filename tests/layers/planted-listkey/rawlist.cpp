// Planted for the list-key check: a list written under a key the table of lists lacks.
void saveColumns(Settings& settings, const QStringList& columns)
{
    settings.write(QStringLiteral("planted"), QStringLiteral("columnOrder"), columns);
}
