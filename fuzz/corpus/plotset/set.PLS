/home/ann/plans/A.dwg;A3 landscape
/home/ann/plans/B.dwg
/home/ann/plans/C;D.dwg;A1
