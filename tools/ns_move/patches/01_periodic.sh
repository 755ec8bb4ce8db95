sed -i 's/return zm::qHash(d); }/return zm::periodic::qHash(d); }/' src/domain/periodic/periodic_records.h
