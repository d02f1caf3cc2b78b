Kel System Variable File
v1.00
10
4
 Results for frame    1 10:30:00:12
    Value      #   Description
     35.59375   1
            0   2
     1.015625   3
    -0.234375   4
 Results for frame    2 10:30:00:13
    Value      #   Description
    35.328125   1
     0.203125   2
      1.03125   3
    -0.109375   4
 Results for frame    3 10:30:00:14
    Value      #   Description
       34.875   1
     0.328125   2
     0.890625   3
            0   4
 Results for frame    4 10:30:00:15
    Value      #   Description
       34.875   1
     0.328125   2
        0.625   3
     0.078125   4
 Results for frame    5 10:30:00:16
    Value      #   Description
    35.328125   1
     0.203125   2
     0.359375   3
      0.09375   4
 Results for frame    6 10:30:00:17
    Value      #   Description
     35.59375   1
            0   2
       0.1875   3
      0.03125   4
 Results for frame    7 10:30:00:18
    Value      #   Description
    35.328125   1
    -0.203125   2
     0.171875   3
    -0.078125   4
 Results for frame    8 10:30:00:19
    Value      #   Description
       34.875   1
    -0.328125   2
       0.3125   3
    -0.203125   4
 Results for frame    9 10:30:00:20
    Value      #   Description
       34.875   1
    -0.328125   2
     0.578125   3
     -0.28125   4
 Results for frame   10 10:30:00:21
    Value      #   Description
    35.328125   1
    -0.203125   2
      0.84375   3
    -0.296875   4
FRAME_RATE: 30.000000
TIMECODE_RATE: 30.000000
